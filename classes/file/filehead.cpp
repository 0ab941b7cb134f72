/*
 * Reads a file's first bytes from its start, whatever the CFile kind, and matches them against the
 * save signature.
 */
#include "classes/file/filehead.h"

#include "platform/file/native_file.h"

namespace velmora {

std::string ReadFileHead(CFile& file, uint32_t size) {
  std::string head(size, '\0');
  // A zero size or a failed seek gives an empty head.
  if (size == 0 || file.Seek(0, 0) != 0) return std::string();
  head.resize(file.Read(&head[0], size));
  return head;
}

bool BeginsAsASave(CFile& file) {
  return platform::BeginsAsASave(ReadFileHead(file, sizeof platform::kSaveFileSignature));
}

}  // namespace velmora
