#include "platform/debugoutput/debug_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace velmora::platform {
namespace {

// What a child process that writes "#" to the debugger output leaves on its standard
// error, run untraced or under a tracer (this test, as a debugger would be).
std::string ChildDebugOutput(bool traced) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    if (traced) {
      ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      raise(SIGSTOP);
    }
    WriteDebugOutput("#");
    _exit(0);
  }
  close(pipeEnds[1]);
  int status = 0;
  if (traced) {
    // Let it run on from its stop, and from any other stop until it ends.
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status))
      ptrace(PTRACE_CONT, child, nullptr, nullptr);
  } else {
    waitpid(child, &status, 0);
  }
  std::string output;
  char buffer[64];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  return output;
}

TEST(DebugOutput, ReachesATracingDebuggerAndNobodyElse) {
  EXPECT_EQ(ChildDebugOutput(false), "");
  EXPECT_EQ(ChildDebugOutput(true), "#");
}

TEST(DebugOutput, ASinkTakesTheTextsInstead) {
  ScopedDebugOutputRecorder recorder;
  WriteDebugOutput("#");
  WriteDebugOutput("ab");
  EXPECT_EQ(recorder.texts, (std::vector<std::string>{"#", "ab"}));
}

}  // namespace
}  // namespace velmora::platform
