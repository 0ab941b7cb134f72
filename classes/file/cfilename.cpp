#include "classes/file/cfilename.h"

namespace velmora {

// The separator is searched bytewise: in Shift_JIS a trailing byte 0x5C splits the
// path there, as callers of this class expect.

std::string CFileName::GetDirectory() const {
  size_t slash = path_.rfind(separator_);
  return slash == std::string::npos ? std::string() : path_.substr(0, slash);
}

std::string CFileName::GetDirectoryWithSeparator() const {
  std::string directory = GetDirectory();
  if (!directory.empty()) directory += separator_;
  return directory;
}

std::string CFileName::GetFileName() const {
  size_t slash = path_.rfind(separator_);
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::string CFileName::GetBaseName() const {
  std::string name = GetFileName();
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFileName::GetExtension() const {
  std::string name = GetFileName();
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileName::GetPathWithoutExtension() const {
  return GetDirectoryWithSeparator() + GetBaseName();
}

}  // namespace velmora
