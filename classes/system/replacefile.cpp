#include "classes/system/replacefile.h"

#include <cstdio>

#include "classes/system/systemutil.h"
#include "platform/file/native_file.h"

namespace velmora {

bool WriteFileReplacing(const std::string& path, const void* data, size_t size) {
  if (path.empty()) return true;
  const std::string temporary = path + ".tmp";
  FILE* file = nullptr;
  if (CreateFileWithDirectories(temporary, &file)) return true;
  bool failed = size != 0 && std::fwrite(data, 1, size, file) != size;
  failed = platform::FlushFileToDisk(file) || failed;
  failed = std::fclose(file) != 0 || failed;
  if (failed || platform::RenameFile(temporary, path)) {
    platform::RemoveFile(temporary);
    return true;
  }
  return false;
}

}  // namespace velmora
