/*
 * Spawns the engine program in a game folder with its standard output and error piped back, and
 * gathers both into an EngineRun. ReadSome polls the two pipes until a deadline, and WaitForOutput
 * and Wait loop over it. Wait kills a program that outlives its limit, then reaps it and sets the
 * pid to -1, after which Signal, Wait and the destructor do nothing more.
 */
#include "tests/support/engine_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

extern char** environ;

namespace velmora::test {
namespace {

using Clock = std::chrono::steady_clock;

// Reads what is there; false once the pipe is closed.
bool Drain(int fd, std::string& into) {
  std::array<char, 4096> buffer;
  ssize_t got = read(fd, buffer.data(), buffer.size());
  if (got > 0) {
    into.append(buffer.data(), static_cast<size_t>(got));
    return true;
  }
  // A read of 0 is the end of the pipe. An interrupted read counts as still open, and any other
  // error as closed.
  return got < 0 && errno == EINTR;
}

}  // namespace

void GameFolder::WriteSystemIni(const Settings& settings) const {
  // Lines end in CRLF, and settings are written in the order given, duplicates included.
  std::string text = "[WINDOWS]\r\n";
  for (const auto& [key, value] : settings) text += key + "=" + value + "\r\n";
  Write("system.ini", text);
}

std::vector<std::string> EngineRun::Lines() const {
  std::vector<std::string> lines;
  size_t start = 0;
  // For "a\n\nb" this gives "a", "", "b". A trailing break adds no empty line, and empty output
  // gives no lines.
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

EngineRun RunToNormalEnd(const std::filesystem::path& folder) {
  EngineRun run = RunEngine(folder);
  // These checks do not stop the test, and the run is returned either way.
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  return run;
}

std::string EngineBinary() {
  const char* binary = std::getenv("VELMORA_BINARY");
  return binary ? binary : "";
}

EngineProcess::EngineProcess(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  const std::string binary = EngineBinary();
  int out[2], err[2];
  // Without VELMORA_BINARY nothing is spawned: pid_ stays -1, Started() is false and Wait reports
  // exit code -1.
  if (binary.empty() || pipe2(out, O_CLOEXEC) != 0) return;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }

  // In the child, the pipes' write ends become its standard output and error, and it starts in
  // `folder`. The dup2 copies stay open across exec while the O_CLOEXEC originals close.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> words{binary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends so that the read ends report end of file once the child exits.
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    return;
  }
  pid_ = pid;
  out_ = out[0];
  err_ = err[0];
}

EngineProcess::~EngineProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // With a zero limit Wait reads nothing more and reaps the killed child.
    Wait(std::chrono::milliseconds(0));
  }
}

bool EngineProcess::ReadSome(Clock::time_point deadline) {
  if (out_ < 0 && err_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  // poll skips a pipe already closed (fd -1), which then reports no events.
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  auto take = [](int& fd, short revents, std::string& into) {
    // A hang-up also wakes poll; the read then returns 0 and that pipe is closed.
    if (fd >= 0 && revents && !Drain(fd, into)) {
      close(fd);
      fd = -1;
    }
  };
  take(out_, fds[0].revents, run_.output);
  take(err_, fds[1].revents, run_.errors);
  return true;
}

bool EngineProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  // The whole output so far is searched each time, so text split across two reads is still found.
  while (run_.output.find(text) == std::string::npos) {
    if (!ReadSome(deadline)) return false;
  }
  return true;
}

void EngineProcess::Signal(int signalNumber) {
  if (pid_ > 0) kill(pid_, signalNumber);
}

EngineRun EngineProcess::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return run_;
  const Clock::time_point deadline = Clock::now() + limit;
  while (ReadSome(deadline)) {
  }
  // A pipe still open here means the deadline passed first.
  if (out_ >= 0 || err_ >= 0) {
    run_.timedOut = true;
    kill(pid_, SIGKILL);
  }
  for (int* fd : {&out_, &err_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A run killed at the timeout or ended by a signal keeps exit code -1.
  if (!run_.timedOut && WIFEXITED(status)) run_.exitCode = WEXITSTATUS(status);
  return run_;
}

EngineRun RunEngine(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds timeout) {
  return EngineProcess(folder, arguments).Wait(timeout);
}

}  // namespace velmora::test
