#include "classes/system/callnative.h"

#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/writtenlibrarycheck.h"
#include "platform/file/native_file.h"
#include "platform/library/native_library.h"

namespace velmora {
namespace {

using NativeFunction = char* (*)(const char*);
using DeleteFunction = void (*)(char*);

// A name that stays inside the folder it is taken in: relative (no leading separator,
// no drive or other colon) and without a ".." component.
bool IsNameInsideFolder(const std::string& module) {
  if (module.empty() || module[0] == '\\' || module[0] == '/') return false;
  if (module.find(':') != std::string::npos) return false;
  size_t start = 0;
  while (start <= module.size()) {
    size_t end = module.find_first_of("\\/", start);
    if (end == std::string::npos) end = module.size();
    if (end - start == 2 && module.compare(start, 2, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool EndsWithDll(const std::string& name) {
  if (name.size() < 4) return false;
  std::string suffix = name.substr(name.size() - 4);
  for (char& c : suffix)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return suffix == ".dll";
}

std::string GameFolder() {
  std::string folder = CDynamicVariables::GetInstance()->GetString("GameDataPath");
  if (folder.empty()) folder = platform::GetCurrentDirectory();
  while (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
  return folder;
}

std::string CallLoaded(const platform::NativeLibrary& library, const std::string& function,
                       const std::string& argument) {
  auto call = reinterpret_cast<NativeFunction>(library.FindSymbol(function.c_str()));
  if (!call) return std::string();
  char* result = call(argument.c_str());
  if (!result) return std::string();
  std::string text = result;
  // Without "Delete" the text cannot be given back: the library counts as unusable.
  auto release = reinterpret_cast<DeleteFunction>(library.FindSymbol("Delete"));
  if (!release) return std::string();
  release(result);
  return text;
}

}  // namespace

std::string CallNative(const std::string& module, const std::string& function, const std::string& argument) {
  if (!IsNameInsideFolder(module)) return std::string();
  // A module a writer made is refused as a missing one is, even without an engine.
  InstallWrittenLibraryCheck();
  std::vector<std::string> candidates{module};
  if (EndsWithDll(module)) candidates.push_back(module.substr(0, module.size() - 4) + ".so");

  const std::string folder = GameFolder();
  const std::string nativeFolder = platform::ToNativePath(folder);
  for (const std::string& candidate : candidates) {
    platform::NativeLibrary library;
    if (library.Open(platform::ToNativePath(folder + "\\" + candidate), nativeFolder)) continue;
    return CallLoaded(library, function, argument);
  }
  return std::string();
}

}  // namespace velmora
