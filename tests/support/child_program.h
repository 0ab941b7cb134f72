// Runs a program (curl, say) beside the test without waiting for it, so that the
// test can keep polling the engine that the program talks to.
//
//   ChildProgram curl({"curl", "-s", url});
//   ASSERT_TRUE(PollUntil([&] { engine->Update(...); }, [&] { return curl.Finished(); }));
//   EXPECT_EQ(curl.output(), "5");
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmora::test {

class ChildProgram {
 public:
  // Starts the program, found on the PATH, with its standard output going to a pipe;
  // its standard error is the test's.
  explicit ChildProgram(const std::vector<std::string>& arguments);
  // Kills a program that is still running.
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool started() const { return pid_ > 0; }
  // Takes its output so far and tells whether it has ended; never waits.
  bool Finished();
  int exitCode() const { return exitCode_; }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int output_pipe_ = -1;
  bool finished_ = false;
  int exitCode_ = -1;
  std::string output_;
};

}  // namespace velmora::test
