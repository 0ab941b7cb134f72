#include "engine/stage/pngpicturefile.h"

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
  std::string head;
  if (!platform::ReadFileHead(name, sizeof kPngSignature, &head)) return true;
  return !head.empty() &&
         (head.size() != sizeof kPngSignature || std::memcmp(head.data(), kPngSignature, head.size()) != 0);
}

}  // namespace velmora
