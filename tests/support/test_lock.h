// A lock shared by every test program and test run of one user: tests that need a
// resource with a fixed name (the debugger channel "Velmora_Debug", a fixed port)
// take it, so that parallel runs take turns instead of meeting.
#pragma once

#include <string>

namespace velmora::test {

class ScopedTestLock {
 public:
  // Waits until the lock named `name` is free and takes it.
  explicit ScopedTestLock(const std::string& name);
  ~ScopedTestLock();
  ScopedTestLock(const ScopedTestLock&) = delete;
  ScopedTestLock& operator=(const ScopedTestLock&) = delete;

 private:
  int descriptor_ = -1;
};

}  // namespace velmora::test
