#include "engine/stage/pngpicturefile.h"

#include <cstdio>
#include <cstring>

#include "platform/file/native_file.h"

namespace velmora {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

bool HoldsOtherThanAPngPicture(const std::string& name) {
  const platform::FileInfo info = platform::GetFileInfo(name);
  if (!info.exists || info.isDirectory) return false;
  // Opened whatever its size says: a FIFO or a device tells none, and is refused here.
  FILE* file = platform::OpenFile(name, "rb");
  if (!file) return true;
  unsigned char head[sizeof kPngSignature] = {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return true;
  return got != 0 && (got != sizeof head || std::memcmp(head, kPngSignature, sizeof head) != 0);
}

}  // namespace velmora
