#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "classes/file/writtenfiles.h"
#include "platform/file/native_file.h"

namespace velmora::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Naming the folder's record once here readies the library that names it, before a
  // folder that lives until the process ends is done: that library lets itself go at the
  // end of the process, after what was made before it and before what was made after.
  (void)CWrittenFiles::RecordPath(platform::ResolveLinuxPath(path_.string()));
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The record of what writers made of a game in this folder goes with it: the tests'
  // user data folder keeps no record of every folder a run made.
  const std::string record = CWrittenFiles::RecordPath(platform::ResolveLinuxPath(path_.string()));
  std::filesystem::remove_all(path_, ignored);
  if (!record.empty()) {
    std::filesystem::remove(record, ignored);
    std::filesystem::remove(record + ".lock", ignored);
  }
}

std::string TempDir::Native(const std::string& relative) const {
  return relative.empty() ? path_.string() : (path_ / relative).string();
}

std::string TempDir::Game(const std::string& relative) const {
  std::string path = Native(relative);
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

void TempDir::Write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempDir::SetModifiedTime(const std::string& relative, int64_t seconds) const {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  if (utimensat(AT_FDCWD, Native(relative).c_str(), times, 0) != 0)
    throw std::runtime_error("utimensat failed: " + Native(relative));
}

ScopedCurrentDir::ScopedCurrentDir(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
  // The engine changes folders through the platform, which then forgets the
  // listings of the folder it left; so do the tests.
  platform::ForgetFolderListings();
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  platform::ForgetFolderListings();
}

}  // namespace velmora::test
