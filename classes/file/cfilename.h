// A path split into folder, file name, base name and extension.
#pragma once

#include <string>

namespace velmora {

class CFileName {
 public:
  explicit CFileName(const std::string& path) : path_(path) {}
  virtual ~CFileName() = default;

  std::string GetPath() const { return path_; }
  std::string GetDirectory() const;
  std::string GetDirectoryWithSeparator() const;
  std::string GetFileName() const;
  std::string GetBaseName() const;
  std::string GetExtension() const;
  std::string GetPathWithoutExtension() const;

 protected:
  std::string path_;
  char separator_ = '\\';
};

}  // namespace velmora
