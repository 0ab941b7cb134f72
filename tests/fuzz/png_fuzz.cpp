// Any bytes as a PNG file: the decoder fails cleanly or fills a surface it made, never
// reads past the file or the rows, keeps its texts within their total, and holds no
// more memory than a small multiple of the picture it makes, refuses a picture the
// surface cannot take before decoding it (picture_work_checks.h), and makes no picture
// of a save (save_head_checks.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "classes/graphics/cpng.h"
#include "classes/graphics/pngtexts.h"
#include "picture_work_checks.h"
#include "save_head_checks.h"
#include "tests/fuzz/reached.h"
#include "tests/support/memory_file.h"

namespace {

constexpr const char* kTarget = "png_fuzz";

void CheckTexts(const velmora::CPng::TextChunks& texts) {
  size_t bytes = 0;
  for (const auto& [keyword, text] : texts) bytes += keyword.size() + text.size();
  if (bytes <= velmora::PngTexts::MAX_BYTES && texts.size() <= velmora::PngTexts::MAX_COUNT) return;
  velmora::fuzz::FailInput(kTarget, velmora::fuzz::Found("texts kept beyond their total",
                                                         std::to_string(texts.size()) + " texts of " +
                                                             std::to_string(bytes) + " bytes"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::test::MemoryFile file(data, size);
  velmora::CPng png;
  velmora::fuzz::MarkReached();
  velmora::fuzz::LimitedSurface surface;
  {
    velmora::fuzz::PictureMemoryCheck memory(kTarget);
    if (!png.Load(&surface, &file)) {
      // A decoded picture has every row it claims.
      for (int32_t y = 0; y < surface.GetHeight(); ++y)
        if (surface.GetWidth() > 0 && !surface.GetRow(y)) __builtin_trap();
    }
    memory.Check(surface.MadeBytes(), 0);
  }
  velmora::fuzz::CheckRefusedBeforeDecoding(kTarget, surface);
  CheckTexts(png.GetTexts());
  file.Seek(0, SEEK_SET);
  {
    velmora::fuzz::PictureMemoryCheck memory(kTarget);
    png.Load(nullptr, &file);
    memory.Check(0, 0);
  }
  CheckTexts(png.GetTexts());
  if (velmora::fuzz::InputBeginsAsASave(data, size))
    velmora::fuzz::CheckNoPictureFromASave(kTarget, data, size);
  return 0;
}
