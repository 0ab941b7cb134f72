#include "classes/file/gamepaths.h"

#include <unordered_map>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/string/mbstring.h"
#include "platform/charset/charset.h"
#include "platform/file/native_file.h"

namespace velmora {
namespace {

using Components = std::vector<std::string>;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The folder names of an absolute or relative path, "." dropped and ".." taken back.
// A "\" that is the trailing byte of a double-byte character separates nothing. False
// when ".." climbs above the start.
bool Resolve(const std::string& path, Components& out) {
  const int charsetKind = platform::GetGameCharsetKind();
  std::string current;
  auto finish = [&]() {
    if (current.empty() || current == ".") {
    } else if (current == "..") {
      if (out.empty()) return false;
      out.pop_back();
    } else {
      out.push_back(current);
    }
    current.clear();
    return true;
  };
  for (const char* p = path.c_str(); *p;) {
    const char* next = NextChar(p, charsetKind);
    if (next == p + 1 && IsSeparator(*p)) {
      if (!finish()) return false;
    } else {
      current.append(p, next);
    }
    p = next;
  }
  return finish();
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() && IsSeparator(path[0]);
}

// True when the Linux path `path` lies strictly below the Linux folder `folder`.
bool IsBelowNative(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty() || path.size() <= folder.size()) return false;
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// True when `path` lies strictly below `folder` (both absolute, engine form), or, with
// `orAt`, is the folder itself.
bool IsBelow(const Components& path, const std::string& folder, bool orAt = false) {
  if (!IsAbsolute(folder)) return false;
  Components base;
  if (!Resolve(folder, base) || path.size() < base.size() || (path.size() == base.size() && !orAt))
    return false;
  for (size_t i = 0; i < base.size(); ++i) {
    if (path[i] != base[i]) return false;
  }
  return true;
}

std::string GameFolder() {
  const std::string folder = CDynamicVariables::GetInstance()->GetString("GameDataPath");
  return folder.empty() ? platform::GetCurrentDirectory() : folder;
}

// Resolved folders by their names. Only folders that exist are kept: one made later
// (perhaps as a link) is resolved when it is there.
std::unordered_map<std::string, std::string>& ResolvedFolders() {
  static std::unordered_map<std::string, std::string> folders;
  return folders;
}

std::string ResolvedFolder(const std::string& folder) {
  constexpr size_t kMostFoldersKept = 64;
  auto& folders = ResolvedFolders();
  auto known = folders.find(folder);
  if (known != folders.end()) return known->second;
  std::string resolved = platform::ResolveNativePath(folder);
  if (resolved.empty() || !platform::GetFileInfo(folder).isDirectory) return resolved;
  if (folders.size() >= kMostFoldersKept) folders.clear();
  folders.emplace(folder, resolved);
  return resolved;
}

}  // namespace

bool IsResolvedPathInsideGameOrSaveFolder(const std::string& nativePath) {
  if (nativePath.empty() || nativePath[0] != '/') return false;
  if (IsBelowNative(nativePath, ResolvedFolder(GameFolder()))) return true;
  const std::string saveFolder = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
  return !saveFolder.empty() && IsBelowNative(nativePath, ResolvedFolder(saveFolder));
}

void ForgetResolvedFolders() {
  ResolvedFolders().clear();
}

bool IsInsideGameOrSaveFolder(const std::string& path) {
  if (path.empty() || path.find(':') != std::string::npos) return false;
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  const std::string current = platform::GetCurrentDirectory();
  const std::string absolute = IsAbsolute(path) ? path : current + "\\" + path;
  Components resolved;
  if (!Resolve(absolute, resolved)) return false;

  const std::string gameFolder = GameFolder();
  const std::string saveFolder = settings->GetString("SaveDataPath");
  if (!IsBelow(resolved, gameFolder) && !(!saveFolder.empty() && IsBelow(resolved, saveFolder))) return false;

  // What the names say must also be what the system will do.
  const std::string native = platform::ResolveNativePath(absolute);
  return IsBelowNative(native, platform::ResolveNativePath(gameFolder)) ||
         (!saveFolder.empty() && IsBelowNative(native, platform::ResolveNativePath(saveFolder)));
}

bool IsInsideSaveFolder(const std::string& name) {
  const std::string saveFolder = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
  if (name.empty() || saveFolder.empty() || IsAbsolute(name) || name.find(':') != std::string::npos)
    return false;
  const std::string absolute = saveFolder + "\\" + name;
  Components resolved;
  if (!Resolve(absolute, resolved) || !IsBelow(resolved, saveFolder)) return false;
  return IsBelowNative(platform::ResolveNativePath(absolute), platform::ResolveNativePath(saveFolder));
}

bool IsGameFileName(const std::string& name) {
  if (name.empty() || IsAbsolute(name) || name.find(':') != std::string::npos) return false;
  const std::string gameFolder = GameFolder();
  const std::string absolute = gameFolder + "\\" + name;
  Components resolved;
  if (!Resolve(absolute, resolved) || !IsBelow(resolved, gameFolder)) return false;
  return IsBelowNative(platform::ResolveNativePath(absolute), platform::ResolveNativePath(gameFolder));
}

bool IsGameScriptName(const std::string& name) {
  if (!IsGameFileName(name)) return false;
  const std::string saveFolder = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
  if (saveFolder.empty()) return true;
  const std::string gameFolder = GameFolder();
  const std::string nativeSaves = platform::ResolveNativePath(saveFolder);
  const std::string nativeGame = platform::ResolveNativePath(gameFolder);
  // Saves kept in the game folder itself, or in a folder that holds it, leave every
  // script where it was.
  if (!nativeSaves.empty() && (nativeSaves == nativeGame || IsBelowNative(nativeGame, nativeSaves)))
    return true;
  // Otherwise nothing in the save folder is a script, not even the folder's own name
  // (which an opener would make a file of by adding ".iet").
  const std::string absolute = gameFolder + "\\" + name;
  Components resolved;
  Resolve(absolute, resolved);
  const std::string native = platform::ResolveNativePath(absolute);
  return !IsBelow(resolved, saveFolder, true) &&
         (nativeSaves.empty() || (native != nativeSaves && !IsBelowNative(native, nativeSaves)));
}

}  // namespace velmora
