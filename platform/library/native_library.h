// Shared libraries: stands in for LoadLibrary, GetProcAddress and FreeLibrary.
//
// Offers: loads a library file by its path (dlopen with every symbol bound at once,
// kept local to the library), finds its exported symbols and unloads it. Open loads
// only a regular file that lies inside a given folder once symbolic links are resolved
// on both sides, so a name can never reach a library elsewhere, and the system's
// library search path is never consulted.
//
// Every load first opens the file and asks the installed check (SetLibraryFileCheck)
// of that open file; the loader is then handed that very file through its descriptor
// ("/proc/self/fd/N"), so no second resolution of the name can reach another file.
// The dynamic loader knows a library by the name it was loaded under and hands back
// the library it holds for a name it knows: a descriptor whose library it keeps loaded
// after Close (one it cannot unload) stays open for the rest of the run, so that its
// number always names that file.
// Does not: search the program's or the system's folders; the loaded code runs with
// the engine's rights (its constructors run during Open).
#pragma once

#include <cstdint>
#include <string>

namespace velmora::platform {

// Asked with a descriptor of the library file opened, before it is loaded: true refuses
// it. The engine installs the test of files its writers made.
using LibraryFileCheck = bool (*)(int descriptor);
void SetLibraryFileCheck(LibraryFileCheck check);

class NativeLibrary {
 public:
  NativeLibrary() = default;
  ~NativeLibrary();
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;

  // Loads the library file `path` (Linux form) when it lies inside `folder`. True on
  // failure: the file is missing or no regular file, lies outside the folder, is
  // refused by the check, or is no loadable library. Any library loaded before is
  // unloaded first.
  bool Open(const std::string& path, const std::string& folder);
  // The same for a path taken where it leads (relative to the current folder), for
  // loaders whose search paths the game sets itself (Lua's package.cpath).
  bool OpenAnywhere(const std::string& path);
  // After a failed open: whether the check refused the file.
  bool WasRefused() const { return refused_; }
  // The address of an exported symbol; null when absent or nothing is loaded.
  void* FindSymbol(const char* name) const;
  // The dynamic loader's message of the last failure of Open or FindSymbol.
  const std::string& LastError() const { return lastError_; }
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

 private:
  // Loads the file `file` names, inside `folder` unless that is empty.
  bool Load(const std::string& file, const std::string& folder);

  void* handle_ = nullptr;
  int descriptor_ = -1;
  // Whether descriptor_ is this object's to close (else it is kept for the run).
  bool ownsDescriptor_ = false;
  // The file the descriptor has open.
  uint64_t fileDevice_ = 0;
  uint64_t fileInode_ = 0;
  bool refused_ = false;
  std::string lastError_;
};

}  // namespace velmora::platform
