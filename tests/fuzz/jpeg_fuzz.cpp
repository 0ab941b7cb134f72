// Any bytes as a JPEG, alone and as the alpha picture of a small valid JPEG: the
// decoder fails cleanly or fills a surface it made, its work and memory stay within a
// small multiple of that picture, a picture the surface cannot take is refused before
// it is decoded (picture_work_checks.h), and a save is no picture (save_head_checks.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "classes/graphics/cjpg.h"
#include "picture_work_checks.h"
#include "save_head_checks.h"
#include "tests/fuzz/reached.h"

namespace {

// An 8 x 8 grey JPEG, the picture the fuzzed alpha pictures belong to.
const uint8_t kGreyJpeg[] = {
#include "seeds/grey8x8.inc"
};

constexpr const char* kTarget = "jpeg_fuzz";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copied, so that a read past the input's end is a read past a heap block.
  std::vector<uint8_t> bytes(data, data + size);
  velmora::fuzz::MarkReached();
  velmora::CJpg jpeg;
  velmora::fuzz::LimitedSurface surface;
  for (bool asAlpha : {false, true}) {
    bool failed;
    {
      velmora::fuzz::PictureMemoryCheck memory(kTarget);
      failed = asAlpha ? jpeg.Decode(&surface, kGreyJpeg, sizeof kGreyJpeg, bytes.data(), bytes.size())
                       : jpeg.Decode(&surface, bytes.data(), bytes.size());
      memory.Check(surface.MadeBytes(), 0);
    }
    velmora::fuzz::CheckRefusedBeforeDecoding(kTarget, surface);
    if (!failed) velmora::fuzz::CheckJpegScanWork(kTarget, bytes.data(), bytes.size());
  }
  if (velmora::fuzz::InputBeginsAsASave(data, size))
    velmora::fuzz::CheckNoPictureFromASave(kTarget, data, size);
  return 0;
}
