#include "platform/folders/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace velmora::platform {
namespace {

enum class Base {
  kHome,        // the user's home folder
  kUserDir,     // an XDG user directory (user-dirs.dirs), named by `name`
  kDataHome,    // $XDG_DATA_HOME, plus `name` when given
  kConfigHome,  // $XDG_CONFIG_HOME, plus `name` when given
  kCacheHome,   // $XDG_CACHE_HOME
};

struct FolderMapping {
  int csidl;
  Base base;
  const char* name;
};

// Which CSIDL value maps to which folder. Every value not listed gives the empty path.
const FolderMapping kFolders[] = {
    {0x00, Base::kUserDir, "DESKTOP"},        // CSIDL_DESKTOP
    {0x02, Base::kDataHome, "applications"},  // CSIDL_PROGRAMS
    {0x05, Base::kUserDir, "DOCUMENTS"},      // CSIDL_PERSONAL
    {0x07, Base::kConfigHome, "autostart"},   // CSIDL_STARTUP
    {0x0B, Base::kDataHome, "applications"},  // CSIDL_STARTMENU
    {0x0C, Base::kUserDir, "DOCUMENTS"},      // CSIDL_MYDOCUMENTS
    {0x0D, Base::kUserDir, "MUSIC"},          // CSIDL_MYMUSIC
    {0x0E, Base::kUserDir, "VIDEOS"},         // CSIDL_MYVIDEO
    {0x10, Base::kUserDir, "DESKTOP"},        // CSIDL_DESKTOPDIRECTORY
    {0x14, Base::kDataHome, "fonts"},         // CSIDL_FONTS
    {0x15, Base::kUserDir, "TEMPLATES"},      // CSIDL_TEMPLATES
    {0x16, Base::kDataHome, "applications"},  // CSIDL_COMMON_STARTMENU
    {0x17, Base::kDataHome, "applications"},  // CSIDL_COMMON_PROGRAMS
    {0x18, Base::kConfigHome, "autostart"},   // CSIDL_COMMON_STARTUP
    {0x19, Base::kUserDir, "DESKTOP"},        // CSIDL_COMMON_DESKTOPDIRECTORY
    {0x1A, Base::kDataHome, nullptr},         // CSIDL_APPDATA
    {0x1C, Base::kDataHome, nullptr},         // CSIDL_LOCAL_APPDATA
    {0x20, Base::kCacheHome, nullptr},        // CSIDL_INTERNET_CACHE
    {0x23, Base::kDataHome, nullptr},         // CSIDL_COMMON_APPDATA
    {0x27, Base::kUserDir, "PICTURES"},       // CSIDL_MYPICTURES
    {0x28, Base::kHome, nullptr},             // CSIDL_PROFILE
    {0x2E, Base::kUserDir, "DOCUMENTS"},      // CSIDL_COMMON_DOCUMENTS
    {0x35, Base::kUserDir, "MUSIC"},          // CSIDL_COMMON_MUSIC
    {0x36, Base::kUserDir, "PICTURES"},       // CSIDL_COMMON_PICTURES
    {0x37, Base::kUserDir, "VIDEOS"},         // CSIDL_COMMON_VIDEO
};

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return WithoutTrailingSlashes(home);
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return WithoutTrailingSlashes(found->pw_dir);
  return std::string();
}

// An XDG base directory: the variable when it holds an absolute path (the standard
// says relative ones are to be ignored), else its default under the home folder.
std::string BaseDirectory(const char* variable, const std::string& home, const char* defaultUnderHome) {
  if (const char* value = std::getenv(variable); value && value[0] == '/')
    return WithoutTrailingSlashes(value);
  if (home.empty()) return std::string();
  return home + "/" + defaultUnderHome;
}

// The value of one assignment line of user-dirs.dirs, with "$HOME" expanded; empty
// when the line is not of the form the file allows ("$HOME/..." or an absolute path
// between double quotes).
std::string ParseUserDirValue(const std::string& quoted, const std::string& home) {
  if (quoted.size() < 2 || quoted.front() != '"') return std::string();
  std::string value;
  for (size_t i = 1; i < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '"') break;
    if (c == '\\' && i + 1 < quoted.size()) c = quoted[++i];
    value += c;
  }
  if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
    if (home.empty()) return std::string();
    value = home + value.substr(5);
  }
  return value.empty() || value[0] != '/' ? std::string() : WithoutTrailingSlashes(value);
}

// An XDG user directory: the last assignment of XDG_<name>_DIR in user-dirs.dirs;
// without one, the desktop is ~/Desktop and the others are the home folder itself (the
// rule of the xdg-user-dir tool).
std::string UserDirectory(const std::string& name, const std::string& home) {
  std::string configHome = BaseDirectory("XDG_CONFIG_HOME", home, ".config");
  std::string found;
  if (!configHome.empty()) {
    std::ifstream file(configHome + "/user-dirs.dirs");
    std::string key = "XDG_" + name + "_DIR=";
    for (std::string line; std::getline(file, line);) {
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
      std::string value = ParseUserDirValue(line.substr(start + key.size()), home);
      if (!value.empty()) found = value;
    }
  }
  if (!found.empty() || home.empty()) return found;
  return name == "DESKTOP" ? home + "/Desktop" : home;
}

std::string Join(const std::string& folder, const char* name) {
  if (folder.empty() || !name) return folder;
  return folder + "/" + name;
}

}  // namespace

std::string GetSpecialFolder(int csidl) {
  for (const FolderMapping& mapping : kFolders) {
    if (mapping.csidl != csidl) continue;
    std::string home = HomeFolder();
    switch (mapping.base) {
      case Base::kHome:
        return home;
      case Base::kUserDir:
        return UserDirectory(mapping.name, home);
      case Base::kDataHome:
        return Join(BaseDirectory("XDG_DATA_HOME", home, ".local/share"), mapping.name);
      case Base::kConfigHome:
        return Join(BaseDirectory("XDG_CONFIG_HOME", home, ".config"), mapping.name);
      case Base::kCacheHome:
        return BaseDirectory("XDG_CACHE_HOME", home, ".cache");
    }
  }
  return std::string();
}

std::string GetUserDataFolder() {
  return BaseDirectory("XDG_DATA_HOME", HomeFolder(), ".local/share");
}

}  // namespace velmora::platform
