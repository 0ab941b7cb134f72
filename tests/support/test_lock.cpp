#include "tests/support/test_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

namespace velmora::test {

// The lock is a socket bound to a name in the abstract namespace: one machine-wide name
// per user and resource that the kernel frees when its holder ends, however it ends, and
// that leaves no file behind in the temporary folder.
ScopedTestLock::ScopedTestLock(const std::string& name) {
  const std::string address = "velmora." + std::to_string(geteuid()) + "." + name + ".lock";
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  // sun_path[0] stays NUL: the abstract namespace.
  const size_t length = std::min(address.size(), sizeof(where.sun_path) - 1);
  std::memcpy(where.sun_path + 1, address.data(), length);
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  for (;;) {
    descriptor_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) return;
    if (bind(descriptor_, reinterpret_cast<const sockaddr*>(&where), size) == 0) return;
    const int error = errno;
    close(descriptor_);
    descriptor_ = -1;
    if (error != EADDRINUSE) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

ScopedTestLock::~ScopedTestLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace velmora::test
