/*
 * Watches one path for open events through a nonblocking inotify descriptor; Opened empties the
 * event queue and returns true when the queue held any event.
 */
#include "tests/support/open_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace velmora::test {

OpenWatch::OpenWatch(const std::string& path) : events_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (events_ >= 0) watch_ = inotify_add_watch(events_, path.c_str(), IN_OPEN);
}

OpenWatch::~OpenWatch() {
  if (events_ >= 0) close(events_);
}

bool OpenWatch::Opened() {
  if (events_ < 0) return false;
  bool opened = false;
  alignas(inotify_event) char buffer[4096];
  while (read(events_, buffer, sizeof buffer) > 0) opened = true;
  return opened;
}

}  // namespace velmora::test
