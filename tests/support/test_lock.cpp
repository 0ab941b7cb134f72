#include "tests/support/test_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace velmora::test {

ScopedTestLock::ScopedTestLock(const std::string& name) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("velmora." + std::to_string(geteuid()) + "." + name + ".lock");
  descriptor_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor_ >= 0) flock(descriptor_, LOCK_EX);
}

ScopedTestLock::~ScopedTestLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace velmora::test
