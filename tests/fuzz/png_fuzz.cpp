// Any bytes as a PNG file: the decoder fails cleanly or fills a surface it made, and
// never reads past the file or the rows.
#include <cstddef>
#include <cstdint>

#include "classes/graphics/cpng.h"
#include "classes/graphics/csurface.h"
#include "tests/fuzz/reached.h"
#include "tests/support/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::test::MemoryFile file(data, size);
  velmora::CPng png;
  velmora::CSurface surface;
  velmora::fuzz::MarkReached();
  if (!png.Load(&surface, &file)) {
    // A decoded picture has every row it claims.
    for (int32_t y = 0; y < surface.GetHeight(); ++y)
      if (surface.GetWidth() > 0 && !surface.GetRow(y)) __builtin_trap();
  }
  file.Seek(0, SEEK_SET);
  png.Load(nullptr, &file);
  return 0;
}
