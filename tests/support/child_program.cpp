/*
 * Starts a program with fork and execvp, its standard output going into a pipe, and lets the test
 * poll it. The constructor leaves pid_ at or below zero when it cannot start. Finished drains
 * whatever the pipe holds without blocking and reaps the child with WNOHANG; the destructor kills
 * and reaps a child that has not been seen to end.
 */
#include "tests/support/child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::test {

ChildProgram::ChildProgram(const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  // O_CLOEXEC keeps both pipe ends out of the executed program; dup2 gives the child a standard
  // output without that flag.
  if (arguments.empty() || pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    execvp(argv[0], argv.data());
    // Exit status 127 reports that execvp failed in the child.
    _exit(127);
  }
  // The parent closes its write end so that reads see end-of-file once the child's copy closes.
  close(pipeEnds[1]);
  output_pipe_ = pipeEnds[0];
  if (pid_ < 0) return;
  // Non-blocking, so read in Finished returns at once when the pipe is empty.
  fcntl(output_pipe_, F_SETFL, O_NONBLOCK);
}

ChildProgram::~ChildProgram() {
  if (pid_ > 0 && !finished_) {
    kill(pid_, SIGKILL);
    // Reaping retries when a signal interrupts waitpid.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (output_pipe_ >= 0) close(output_pipe_);
}

bool ChildProgram::Finished() {
  if (pid_ <= 0) return true;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(output_pipe_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Stops on an empty pipe, end-of-file or any other read error.
    break;
  }
  if (finished_) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  finished_ = true;
  // A program ended by a signal reports -1.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // What the program wrote just before it ended.
  return Finished();
}

}  // namespace velmora::test
