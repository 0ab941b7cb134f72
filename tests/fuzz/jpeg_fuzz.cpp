// Any bytes as a JPEG, alone and as the alpha picture of a small valid JPEG: the
// decoder fails cleanly or fills a surface it made.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "classes/graphics/cjpg.h"
#include "classes/graphics/csurface.h"
#include "tests/fuzz/reached.h"

namespace {

// An 8 x 8 grey JPEG, the picture the fuzzed alpha pictures belong to.
const uint8_t kGreyJpeg[] = {
#include "seeds/grey8x8.inc"
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CJpg jpeg;
  velmora::CSurface surface;
  // Copied, so that a read past the input's end is a read past a heap block.
  std::vector<uint8_t> bytes(data, data + size);
  velmora::fuzz::MarkReached();
  jpeg.Decode(&surface, bytes.data(), bytes.size());
  jpeg.Decode(&surface, kGreyJpeg, sizeof kGreyJpeg, bytes.data(), bytes.size());
  return 0;
}
