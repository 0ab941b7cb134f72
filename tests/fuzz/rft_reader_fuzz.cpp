// Any bytes as a pre-rendered font file: opening entries must stay inside the file, an
// entry that opens must read to its full size and no further, and seeks must never
// leave it readable beyond its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "classes/file/cfilefactory.h"
#include "classes/graphics/crenderedfontfile.h"
#include "tests/fuzz/driver/scratch_folder.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

namespace {

// A plain file that tells when it opened: the entry reader is then past the open.
class OpenTellingFile : public velmora::CFile {
 public:
  bool Open(const char* name) override {
    const bool failed = CFile::Open(name);
    if (!failed) velmora::fuzz::MarkReached();
    return failed;
  }
};

class OpenTellingFactory : public velmora::CFileFactory {
 public:
  velmora::CFile* Create() override { return new (std::nothrow) OpenTellingFile(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static velmora::fuzz::ScratchFolder folder("velmora-rft-fuzz");
  static int serial = 0;
  if (folder.path().empty()) return 0;
  // A fresh name each time: the charset of an "rft3" path is remembered for the run.
  const std::string path = folder.path() + "/font" + std::to_string(serial++ % 4096) + ".rft";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  OpenTellingFactory factory;
  std::vector<char> buffer(size + 16);
  for (uint16_t code : {0x0000, 0x0041, 0x00B1, 0x82A0, 0x3042, 0xF9FC, 0xFFFF}) {
    velmora::CRenderedFontFile file(&factory);
    if (file.Open(path, code)) continue;
    const int32_t entrySize = file.GetSize();
    if (entrySize < 0 || static_cast<size_t>(entrySize) > size)
      velmora::fuzz::FailInput("rft_reader_fuzz",
                               "an entry is larger than the file: " + std::to_string(entrySize) + " bytes");
    uint32_t total = 0;
    while (uint32_t got = file.Read(buffer.data(), 7)) total += got;
    if (total != static_cast<uint32_t>(entrySize) || file.Tell() != entrySize)
      velmora::fuzz::FailInput("rft_reader_fuzz",
                               "an entry reads otherwise than its size: " + std::to_string(total) + " bytes");
    if (file.Seek(1, 1) != 0 || file.Tell() != entrySize)
      velmora::fuzz::FailInput("rft_reader_fuzz",
                               "a seek went past the end of an entry: " + std::to_string(file.Tell()));
    file.Seek(-3, 2);
    if (file.Read(buffer.data(), static_cast<uint32_t>(buffer.size())) > 3)
      velmora::fuzz::FailInput("rft_reader_fuzz",
                               "a read went past the end of an entry: from three bytes before it");
  }
  std::filesystem::remove(path);
  return 0;
}
