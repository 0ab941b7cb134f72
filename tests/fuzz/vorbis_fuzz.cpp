// Any bytes as an Ogg Vorbis file (and its own loop part).
#include "classes/sound/cvorbis.h"
#include "tests/fuzz/sound_source_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velmora::fuzz::FuzzSoundSource<velmora::CVorbis>("vorbis_fuzz", data, size, "ogg");
}
