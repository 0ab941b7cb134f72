// The real program with software rendering forced loads no GL: neither a GL library
// nor a driver is mapped into it, while the hardware renderer maps them as soon as the
// window is made.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/engine_runner.h"

namespace velmora {
namespace {

// The GL libraries and drivers the process has mapped.
std::vector<std::string> GlMappings(pid_t pid) {
  std::vector<std::string> found;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  for (const char* name : {"libGL", "libEGL", "libOpenGL", "_dri.so", "libgallium", "libLLVM", "libglapi"}) {
    maps.clear();
    maps.seekg(0);
    while (std::getline(maps, line)) {
      if (line.find(name) == std::string::npos) continue;
      found.push_back(line.substr(line.rfind(' ') + 1));
      break;
    }
  }
  return found;
}

// Starts the game, waits until its script runs (its window and renderer are made by
// then) and reports what GL it has mapped.
std::vector<std::string> GlOfRunningGame(const std::vector<std::string>& arguments) {
  test::GameFolder game;
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}, {"WIDTH", "320"}, {"HEIGHT", "240"}});
  game.Write("main.iet", "[running]\n[stop]\n");
  test::EngineProcess engine(game.path(), arguments);
  EXPECT_TRUE(engine.Started());
  EXPECT_TRUE(engine.WaitForOutput("running"));
  std::vector<std::string> mapped = GlMappings(engine.Pid());
  engine.Signal(SIGTERM);
  EXPECT_EQ(engine.Wait().exitCode, 0);
  return mapped;
}

TEST(SoftwareRenderingProgram, ForcedSoftwareRenderingMapsNoGl) {
  EXPECT_EQ(GlOfRunningGame({"/fsr"}), std::vector<std::string>());
  // The test sees GL where it is used: the hardware renderer's window has it.
  EXPECT_NE(GlOfRunningGame({}), std::vector<std::string>());
}

}  // namespace
}  // namespace velmora
