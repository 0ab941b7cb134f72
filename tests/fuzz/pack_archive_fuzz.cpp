// Any bytes as a pack archive file: loading, listing and reading every entry must stay
// inside the file, and every listed entry must be readable to its full size.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>

#include "classes/file/cpackfile.h"
#include "tests/fuzz/driver/scratch_folder.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

namespace {

std::string ToGameForm(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static velmora::fuzz::ScratchFolder folder("velmora-pack-fuzz");
  if (folder.path().empty()) return 0;
  const std::string nativePath = folder.path() + "/fuzz.pfs";
  {
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string archive = ToGameForm(nativePath);

  velmora::ClearFileCaches();
  velmora::CPackFile::s_defaultPackName = archive;
  velmora::CPackFile file;
  file.LoadPack(archive.c_str(), true);  // as a part: no probing of a thousand part names
  std::list<std::string> names;
  if (file.GetEntryNames(archive.c_str(), names))  // loaded once, it stays loaded
    velmora::fuzz::FailInput("pack_archive_fuzz", "a loaded archive lists no entries: " + archive);
  velmora::fuzz::MarkReached();

  int opened = 0;
  for (const std::string& name : names) {
    // A "/" in an entry name can never be asked for (it means "\"), and folder names
    // would send the search into the current folder's files.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) continue;
    if (name.size() != std::string(name.c_str()).size() || ++opened > 32) continue;
    velmora::CPackFile entry;
    if (entry.Open(name.c_str())) continue;  // also a loose file of that name may win
    if (entry.GetPackPath() != archive) continue;
    int32_t total = 0;
    char buffer[4096];
    while (uint32_t got = entry.Read(buffer, sizeof buffer)) total += static_cast<int32_t>(got);
    if (total != entry.GetSize() || entry.Tell() != entry.GetSize())
      velmora::fuzz::FailInput("pack_archive_fuzz", "an entry reads otherwise than its size: " + name);
    if (entry.Seek(1, 1) == 0)
      velmora::fuzz::FailInput("pack_archive_fuzz", "a seek went past the end of an entry: " + name);
  }
  velmora::ClearFileCaches();
  return 0;
}
