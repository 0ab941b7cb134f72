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

// Starts the engine in `folder` with the arguments and waits for it to end, at most
// `timeout`; a program still running then is killed.
EngineRun RunEngine(const std::filesystem::path& folder, const std::vector<std::string>& arguments = {},
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
inline EngineRun RunEngine(const GameFolder& game, const std::vector<std::string>& arguments = {},
                           std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  return RunEngine(game.path(), arguments, timeout);
}

// The engine program's path, from VELMORA_BINARY; empty when the variable is unset.
std::string EngineBinary();

}  // namespace velmora::test
