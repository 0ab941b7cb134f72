// Shared libraries: stands in for LoadLibrary, GetProcAddress and FreeLibrary.
//
// Offers: loads a library file by its path (dlopen with every symbol bound at once,
// kept local to the library), finds its exported symbols and unloads it. A library is
// only loaded from a regular file that lies inside a given folder once symbolic links
// are resolved on both sides, so a name can never reach a library elsewhere, and the
// system's library search path is never consulted.
// Does not: search the program's or the system's folders; the loaded code runs with
// the engine's rights (its constructors run during Open).
#pragma once

#include <string>

namespace velmora::platform {

class NativeLibrary {
 public:
  NativeLibrary() = default;
  ~NativeLibrary();
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;

  // Loads the library file `path` (Linux form) when it lies inside `folder`. True on
  // failure: the file is missing or no regular file, lies outside the folder, or is
  // no loadable library. Any library loaded before is unloaded first.
  bool Open(const std::string& path, const std::string& folder);
  // The address of an exported symbol; null when absent or nothing is loaded.
  void* FindSymbol(const char* name) const;
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

}  // namespace velmora::platform
