// A file that begins as a save (platform::kSaveFileSignature) is no picture and no
// movie, whatever its variables hold after the header: a picture's or a movie's bytes
// that a reader would find there. What the picture and movie targets check of such an
// input, besides what they check of every input:
//
//   if (InputBeginsAsASave(data, size)) CheckNoPictureFromASave("png_fuzz", data, size);
//
// The engine's loader list (the one CStage makes) reads no more of a save than its
// header and makes no picture of it: no decoder looks into a save, whatever it would
// find there. The movie target checks that no movie opens (movie_fuzz.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/cjpg.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/cpsdloader.h"
#include "classes/graphics/csurface.h"
#include "engine/savedata/csavefileheader.h"
#include "platform/file/native_file.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/support/memory_file.h"

namespace velmora::fuzz {

inline bool InputBeginsAsASave(const uint8_t* data, size_t size) {
  return platform::BeginsAsASave(
      std::string(reinterpret_cast<const char*>(data), std::min(size, sizeof platform::kSaveFileSignature)));
}

// A file over the input that tells how far into it anything read.
class ReadWatchingFile : public test::MemoryFile {
 public:
  using MemoryFile::MemoryFile;
  uint32_t Read(void* buffer, uint32_t count) override {
    const uint32_t read = MemoryFile::Read(buffer, count);
    furthest_ = std::max(furthest_, static_cast<int64_t>(Tell()));
    return read;
  }
  int64_t Furthest() const { return furthest_; }

 private:
  int64_t furthest_ = 0;
};

inline void CheckNoPictureFromASave(const char* target, const uint8_t* data, size_t size) {
  CGraphicLoaders loaders(nullptr);
  loaders.AddLoader(std::make_unique<CPng>());
  loaders.AddLoader(std::make_unique<CJpg>());
  loaders.AddLoader(std::make_unique<CPsdLoader>());
  ReadWatchingFile file(data, size);
  CSurface surface;
  if (!loaders.Load(&surface, &file))
    FailInput(target, Found("a save was read as a picture",
                            std::to_string(surface.GetWidth()) + "x" + std::to_string(surface.GetHeight())));
  if (file.Furthest() > static_cast<int64_t>(CSaveFileHeader::kSize))
    FailInput(target,
              Found("a decoder looked into a save", "bytes up to " + std::to_string(file.Furthest()) +
                                                        " of " + std::to_string(size) + " were read"));
}

}  // namespace velmora::fuzz
