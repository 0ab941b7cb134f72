#include "platform/library/native_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

namespace velmora::platform {
namespace {

std::string CanonicalPath(const std::string& path) {
  if (path.empty()) return std::string();
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return std::string();
  std::string result = resolved;
  std::free(resolved);
  return result;
}

bool IsInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

NativeLibrary::~NativeLibrary() {
  Close();
}

bool NativeLibrary::Open(const std::string& path, const std::string& folder) {
  Close();
  std::string file = CanonicalPath(path);
  if (file.empty() || !IsInside(file, CanonicalPath(folder))) return true;
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  // An absolute path: dlopen takes it as it is and searches nothing.
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ == nullptr;
}

void* NativeLibrary::FindSymbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

void NativeLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace velmora::platform
