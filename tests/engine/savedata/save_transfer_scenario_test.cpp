// The unison tag in the real engine: the program against the save-transfer server, and
// the main window answering a close while a transfer waits.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/charset/charset.h"
#include "platform/window/injected_input.h"
#include "tests/support/engine_runner.h"
#include "tests/support/main_window_scenario.h"
#include "tests/support/net_peer.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using test::ReadRequest;
using test::ScriptedPeer;
using test::Send;

const char kCommunicationFailed[] = "サーバとの通信中に問題が発生しました";

// A server that has read the information request and answers it after `delay` ms.
ScriptedPeer LateServer(int delay) {
  return ScriptedPeer(
      {{ReadRequest(), test::Sleep(delay), Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nOK,0")}});
}

std::string UnisonTag(const std::string& file, const std::string& server) {
  // Quoted: "//" would start a comment.
  return "[unison file=" + file + " server=\"" + server + "\" appname=app id=me pass=secret]\n";
}

bool Contains(const Lines& lines, const std::string& line) {
  for (const std::string& each : lines)
    if (each == line) return true;
  return false;
}

class SaveTransferProgramTest : public ::testing::Test {
 protected:
  void Settings(const std::string& level) {
    game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", level}, {"SAVEPATH", "saves"}});
  }

  test::GameFolder game;
  test::SaveTransferServer transfer;
};

TEST_F(SaveTransferProgramTest, TheTagReportsFailuresAndNeverShowsThePassword) {
  // The server's copy is a save of the game's.
  Settings("1");
  game.Write("main.iet", "[var name=copy data=server]\n[save file=made.dat]\n");
  test::RunToNormalEnd(game);
  const std::string serverCopy = game.Read("saves/made.dat");
  Settings("3");
  transfer.Store("app", "me", "save1.dat", serverCopy, 1700000000);
  game.Write("main.iet", UnisonTag("save1.dat", transfer.Url("/sync.php")) + "[debugprint data=$s.result]\n" +
                             UnisonTag("../outside.dat", transfer.Url("/sync.php")) +
                             "[debugprint data=$s.result]\n");
  const test::EngineRun run = test::RunToNormalEnd(game);
  EXPECT_EQ(game.Read("saves/save1.dat"), serverCopy);
  const Lines lines = run.Lines();
  // s.result is not set: it reads as 0.
  EXPECT_TRUE(Contains(lines, "main.iet(2): debugprint 0")) << run.output;
  EXPECT_TRUE(Contains(lines, "main.iet(3): [unison] 指定されたファイルが開けません")) << run.output;
  EXPECT_TRUE(Contains(lines, "main.iet(4): debugprint 指定されたファイルが開けません")) << run.output;
  // The trace of level 3 shows the block, the password masked.
  EXPECT_NE(run.output.find("pass=\"****\""), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("secret"), std::string::npos) << run.output;
}

TEST_F(SaveTransferProgramTest, ADownloadedSaveIsNotLoadedByTheTransfer) {
  Settings("1");
  game.Write("main.iet", "[var name=g.count data=5]\n");
  test::RunToNormalEnd(game);
  // The server's copy is this game-wide save, newer than the one the next run writes.
  transfer.Store("app", "me", "saveg.dat", game.Read("saves/saveg.dat"), 4102444800);
  game.Write("main.iet", "[var name=g.count data=1]\n" + UnisonTag("saveg.dat", transfer.Url("/sync.php")) +
                             "[debugprint data=$g.count]\n");
  EXPECT_EQ(test::RunToNormalEnd(game).Lines(), Lines{"main.iet(3): debugprint 1"});
  EXPECT_EQ(transfer.RequestCount(), 2);
}

TEST_F(SaveTransferProgramTest, ARequestToEndTheProgramEndsATransferThatWaits) {
  Settings("1");
  ScriptedPeer server = LateServer(8000);
  game.Write("main.iet", "[debugprint data=asking]\n" + UnisonTag("save1.dat", server.Url("/sync.php")) +
                             "[debugprint data=after]\n");
  test::EngineProcess engine(game.path());
  ASSERT_TRUE(engine.WaitForOutput("debugprint asking\n"));
  const auto deadline = std::chrono::steady_clock::now() + test::EngineProcess::kGenerousLimit;
  while (server.Received(0).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  engine.Signal(SIGTERM);
  const test::EngineRun run = engine.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // The transfer ended at once, and so did the frame, for the close.
  EXPECT_EQ(run.Lines(), (Lines{"main.iet(1): debugprint asking",
                                std::string("main.iet(2): [unison] ") + kCommunicationFailed}));
}

TEST_F(SaveTransferProgramTest, ThePlayersSaveGoesUpAndComesBackAsItWas) {
  Settings("1");
  game.Write("main.iet", "[var name=kept data=yes]\n[save file=s1.dat]\n" +
                             UnisonTag("s1.dat", transfer.Url("/sync.php")) + "[debugprint data=up]\n");
  EXPECT_EQ(test::RunToNormalEnd(game).Lines(), Lines{"main.iet(4): debugprint up"});
  const std::string own = game.Read("saves/s1.dat");
  EXPECT_EQ(transfer.Stored("app", "me", "s1.dat"), own);
  // On another start the local copy is gone: the server's comes back, byte for byte.
  std::filesystem::remove(game.path() / "saves" / "s1.dat");
  game.Write("main.iet", UnisonTag("s1.dat", transfer.Url("/sync.php")) + "[debugprint data=down]\n");
  EXPECT_EQ(test::RunToNormalEnd(game).Lines(), Lines{"main.iet(2): debugprint down"});
  EXPECT_EQ(game.Read("saves/s1.dat"), own);
}

TEST_F(SaveTransferProgramTest, JunkFromTheServerLeavesThePlayersSaveAndItsSlotAsTheyWere) {
  Settings("1");
  game.Write("main.iet", "[save file=s1.dat]\n");
  test::RunToNormalEnd(game);
  const std::string own = game.Read("saves/s1.dat");
  transfer.Store("app", "me", "s1.dat", "JUNK-NOT-A-SAVE", 4102444800);
  game.Write("main.iet", UnisonTag("s1.dat", transfer.Url("/sync.php")) + "[debugprint data=after]\n");
  const test::EngineRun run = test::RunToNormalEnd(game);
  EXPECT_EQ(run.Lines(),
            (Lines{"main.iet(1): [unison] "
                   "サーバから届いたファイルがこの名前のセーブデータではないため、書き込みません",
                   "main.iet(2): debugprint after"}));
  EXPECT_EQ(game.Read("saves/s1.dat"), own);
  // The slot takes the next save as ever.
  game.Write("main.iet", "[var name=later data=1]\n[save file=s1.dat]\n");
  EXPECT_EQ(test::RunToNormalEnd(game).Lines(), Lines{});
  EXPECT_NE(game.Read("saves/s1.dat"), own);
}

TEST_F(SaveTransferProgramTest, ARequestToEndTheProgramEndsATransferThatTrickles) {
  Settings("1");
  // One byte every half second: no pause near the stall limit, the whole reply far
  // longer than the test waits.
  transfer.Answer("info", {200, "OK,0" + std::string(400, ','), 1, false, 500});
  game.Write("main.iet", "[debugprint data=asking]\n" + UnisonTag("save1.dat", transfer.Url("/sync.php")) +
                             "[debugprint data=after]\n");
  test::EngineProcess engine(game.path());
  ASSERT_TRUE(engine.WaitForOutput("debugprint asking\n"));
  const auto deadline = std::chrono::steady_clock::now() + test::EngineProcess::kGenerousLimit;
  while (transfer.RequestCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A few bytes arrive first.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  engine.Signal(SIGTERM);
  const test::EngineRun run = engine.Wait();
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Lines(), (Lines{"main.iet(1): debugprint asking",
                                std::string("main.iet(2): [unison] ") + kCommunicationFailed}));
}

class SaveTransferWindowTest : public test::MainWindowScenario {};

TEST_F(SaveTransferWindowTest, TheCloseBoxEndsATransferThatWaitsAndThenTheProgram) {
  ScriptedPeer server = LateServer(3000);
  game_.Write("main.iet", UnisonTag("save1.dat", server.Url("/sync.php")) + "[debugprint data=after]\n");
  Create(320, 240);
  // The player closes the window while the first frame waits for the server.
  platform::PushWindowEvent(Handle(), platform::WindowEventKind::kClose);
  window_->Step();
  EXPECT_EQ(Engine().variables->GetString("s.result"), platform::Utf8ToGameText(kCommunicationFailed));
  EXPECT_EQ(console_.lines, Lines{std::string("main.iet(1): [unison] ") + kCommunicationFailed + "\n"});
  const std::vector<platform::Message> messages = DispatchPending();
  EXPECT_NE(FindMessage(messages, platform::WM_CLOSE), nullptr);
  EXPECT_NE(FindMessage(messages, platform::WM_QUIT), nullptr);
}

}  // namespace
}  // namespace velmora
