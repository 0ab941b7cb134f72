// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A path inside the folder (Linux form).
  std::string Native(const std::string& relative = "") const;
  // The same path in the engine's form ("\" separators).
  std::string Game(const std::string& relative = "") const;

  // Writes `bytes` to a file inside the folder, creating its folders.
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  // Sets the last-write time of a file inside the folder, in seconds since 1970 UTC.
  void SetModifiedTime(const std::string& relative, int64_t seconds) const;

 private:
  std::filesystem::path path_;
};

// Switches the current folder for the lifetime of the object.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::filesystem::path& dir);
  ~ScopedCurrentDir();

 private:
  std::filesystem::path previous_;
};

}  // namespace velmora::test
