// Any bytes as a WAVE file (and its own loop part).
#include "classes/sound/cwave.h"
#include "tests/fuzz/sound_source_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velmora::fuzz::FuzzSoundSource<velmora::CWave>("wave_fuzz", data, size, "wav");
}
