// The engine on a real X server that goes away while music plays: it keeps the
// game-wide data as a close does and ends at once with status 1, instead of being torn
// down by the exit handlers under the running sound device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/child_program.h"
#include "tests/support/engine_runner.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

// The display number a fresh X server chose, once it is ready; empty when it did not
// start.
std::string DisplayOf(test::ChildProgram& server) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < limit) {
    const bool finished = server.Finished();
    const std::string& said = server.output();
    if (said.find('\n') != std::string::npos) return ":" + said.substr(0, said.find('\n'));
    if (finished) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

TEST(DisplayLossProgramTest, TheGameKeepsItsDataAndEndsWhenTheXServerGoes) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  test::GameFolder game;
  game.WriteSystemIni({{"DEBUG_MODE", "1"},
                       {"DEBUG_LEVEL", "1"},
                       {"WIDTH", "320"},
                       {"HEIGHT", "240"},
                       {"SAVEPATH", "saves"}});
  game.Write("bgm/theme.ogg", test::EncodeVorbis(test::Sine(44100, 2, 44100, 440.0), 2, 44100));
  game.Write("main.iet",
             "[var name=s.kept data=5]\n[splay file=bgm/theme.ogg loop=1]\n[debugprint data=playing]\n"
             "[wait time=60000]\n");
  {
    auto server = std::make_unique<test::ChildProgram>(std::vector<std::string>{
        "Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    const std::string display = DisplayOf(*server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    test::ScopedEnv onServer("DISPLAY", display.c_str());
    test::ScopedEnv x11("SDL_VIDEODRIVER", "x11");
    test::EngineProcess engine(game.path());
    ASSERT_TRUE(engine.WaitForOutput("debugprint playing"));
    server.reset();  // the X server is killed
    const test::EngineRun run = engine.Wait();
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("The connection to the display is lost"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
  }
  game.Write("main.iet", "[debugprint data=$s.kept]\n");
  EXPECT_EQ(test::RunToNormalEnd(game).Lines(), std::vector<std::string>{"main.iet(1): debugprint 5"});
}

}  // namespace
}  // namespace velmora
