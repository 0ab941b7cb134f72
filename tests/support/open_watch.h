// Whether anything opened a file while it was watched, by any name or through any link
// (the system's own events on the file): for tests of readers that must never reach
// a file, where reading it could pass unseen.
//
//   test::OpenWatch watch(outside.Native("secret.avi"));
//   ... the reader at work ...
//   EXPECT_FALSE(watch.Opened());
#pragma once

#include <string>

namespace velmora::test {

class OpenWatch {
 public:
  // `path`: an existing file (Linux form).
  explicit OpenWatch(const std::string& path);
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // False when the system could not watch the file: Opened would tell nothing.
  bool watching() const { return watch_ >= 0; }
  // True when the file was opened since the watch began or since the last call.
  bool Opened();

 private:
  int events_ = -1;
  int watch_ = -1;
};

}  // namespace velmora::test
