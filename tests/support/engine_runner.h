// Runs the real engine program (VELMORA_BINARY) on a game folder that a test wrote,
// and hands back what it printed and how it ended. The program inherits the test's
// environment, so SDL's offscreen video and dummy audio drivers apply.
//
// A typical scenario test:
//   GameFolder game;
//   game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}});
//   game.Write("main.iet", "[jump label=nowhere]\n");
//   EngineRun run = RunEngine(game);
//   EXPECT_EQ(run.exitCode, 0);
//   EXPECT_EQ(run.Lines(), (std::vector<std::string>{...}));
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora::test {

// A game folder in a fresh temporary folder.
class GameFolder : public TempDir {
 public:
  using Settings = std::vector<std::pair<std::string, std::string>>;

  // Writes "system.ini" with the section WINDOWS holding the settings in order.
  void WriteSystemIni(const Settings& settings) const;
};

struct EngineRun {
  // The exit status; -1 when the program did not exit by itself (a signal, or it was
  // killed at the timeout).
  int exitCode = -1;
  bool timedOut = false;
  std::string output;  // standard output: the log of debug mode 1
  std::string errors;  // standard error
  // The output cut into lines at "\n" (the line breaks dropped; a last line without
  // one is kept).
  std::vector<std::string> Lines() const;
};

// How long a run may take before it counts as hung: far beyond a normal run, which
// under the sanitizers, on a busy machine and with the GL driver's start-up can take
// many seconds.
constexpr std::chrono::milliseconds kRunLimit{60000};

// Starts the engine in `folder` with the arguments and waits for it to end, at most
// `timeout`; a program still running then is killed.
EngineRun RunEngine(const std::filesystem::path& folder, const std::vector<std::string>& arguments = {},
                    std::chrono::milliseconds timeout = kRunLimit);
inline EngineRun RunEngine(const GameFolder& game, const std::vector<std::string>& arguments = {},
                           std::chrono::milliseconds timeout = kRunLimit) {
  return RunEngine(game.path(), arguments, timeout);
}

// Runs the engine as RunEngine does and expects it to end by itself with status 0
// (failures are reported with what it wrote to standard error).
EngineRun RunToNormalEnd(const std::filesystem::path& folder);
inline EngineRun RunToNormalEnd(const GameFolder& game) {
  return RunToNormalEnd(game.path());
}

// The engine program running in a game folder, for tests that act while it runs: wait
// for what it prints, then send it a signal. Limits are generous outer bounds, never
// expectations of speed.
//
//   EngineProcess engine(game.path());
//   ASSERT_TRUE(engine.WaitForOutput("debugprint looping"));
//   engine.Signal(SIGTERM);
//   EngineRun run = engine.Wait();
class EngineProcess {
 public:
  static constexpr std::chrono::milliseconds kGenerousLimit = kRunLimit;

  explicit EngineProcess(const std::filesystem::path& folder, const std::vector<std::string>& arguments = {});
  // Kills a program that is still running.
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Reads what the program prints until its standard output holds `text`; false when
  // the program ends or `limit` passes first.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = kGenerousLimit);
  void Signal(int signalNumber);
  // Reads until the program ends, at most `limit` (then it is killed), and reports
  // the whole run.
  EngineRun Wait(std::chrono::milliseconds limit = kGenerousLimit);

 private:
  // Reads what arrives before `deadline`; false once both pipes are closed or the
  // deadline has passed.
  bool ReadSome(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  EngineRun run_;
};

// The engine program's path, from VELMORA_BINARY; empty when the variable is unset.
std::string EngineBinary();

}  // namespace velmora::test
