// Where the watched fuzz targets may open files besides the data they were given: what
// the system, the libraries and the engine's own start-up read (fonts, drivers, the
// system's settings, the process's own files, the libraries' caches), the program's
// own file and the movie module beside it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/video/movie_decoder.h"

namespace velmora::fuzz {

// True for a path inside `folder` (both absolute, without a closing "/").
inline bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// True for `folder` and the folders that hold it, at any depth: the engine lists each
// one on the way when it looks a name up without regard to case.
inline bool IsFolderOnTheWay(const std::string& path, const std::string& folder) {
  return path == "/" || path == folder || IsBelow(folder, path);
}

inline bool IsSystemFile(const std::string& realPath) {
  static const char* const kSystemPrefixes[] = {
      "/usr/",      "/etc/fonts/", "/etc/ld.so", "/etc/localtime",
      "/proc/",     "/sys/",       "/dev/",      "/var/cache/fontconfig/",
      "/etc/drirc", "/run/",       "/etc/ssl/"};
  static const std::vector<std::string> places = [] {
    std::vector<std::string> found(std::begin(kSystemPrefixes), std::end(kSystemPrefixes));
    // The libraries' caches (fontconfig's among them).
    if (const char* home = std::getenv("HOME")) found.push_back(std::string(home) + "/.cache/");
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) found.push_back(std::string(cache) + "/");
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", failed);
    // The sanitizers' symbolizer reads the program itself.
    if (!failed) found.push_back(program.string());
    if (!failed) found.push_back((program.parent_path() / platform::video::kMovieModuleName).string());
    return found;
  }();
  // Pipes, sockets and other descriptors without a file.
  if (realPath.empty() || realPath[0] != '/' || realPath.rfind("/memfd:", 0) == 0) return true;
  for (const std::string& place : places)
    if (realPath.rfind(place, 0) == 0) return true;
  return false;
}

}  // namespace velmora::fuzz
