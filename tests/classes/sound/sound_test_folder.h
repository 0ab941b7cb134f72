// A game folder for the sound tests: the current folder while the test runs, with
// files opened as the engine opens them (through the pack-aware file kind).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classes/file/cvelmorapackfile.h"
#include "classes/sound/isound.h"
#include "tests/support/temp_dir.h"

namespace velmora::test {

class SoundFolder {
 public:
  void Write(const std::string& name, const std::string& bytes) const { folder.Write(name, bytes); }
  // The file opened by name; null when it does not open.
  std::shared_ptr<CFile> Open(const std::string& name) const {
    auto file = std::make_shared<CVelmoraPackFile>();
    if (file->Open(name.c_str())) return nullptr;
    return file;
  }

  TempDir folder;
  ScopedCurrentDir inside{folder.path()};
};

// Everything the source hands out, read in pieces of `piece` bytes, until it reports
// the end or an error.
inline std::string ReadAll(ISound& sound, uint32_t piece = 4096) {
  std::string bytes;
  std::string buffer(piece, '\0');
  for (;;) {
    const int32_t read = sound.Read(reinterpret_cast<uint8_t*>(buffer.data()), piece);
    if (read <= 0) return bytes;
    bytes.append(buffer.data(), static_cast<size_t>(read));
  }
}

}  // namespace velmora::test
