// A save from elsewhere runs no code through a download: its variables hold a server's
// script and the name of a file, its cursor queues an inert call of the game's own
// download helper, and its layer record jumps into that file when its tween ends. The
// download is refused before the request, and the jump at the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/net_peer.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

const char kEvilScript[] = "*go\n[var name=t.evil data=ran]\n[lua]\nevil = 1\n[/lua]\n";

bool Holds(const Lines& log, const std::string& part) {
  return std::any_of(log.begin(), log.end(),
                     [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

class DownloadedCodeTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    // A generic download helper of the game's own.
    game.Write("macro.iet",
               "*dl\n[httpget url=\"$url\" filename=\"$file\" varname_code=\"code\"]\n[return]\n");
    game.Write("main.iet", "*top\n[stop]\n[jump label=top]\n*go\n[var name=t.reached data=main]\n[stop]\n");
    ASSERT_FALSE(Start());
    engine->debugLevel = 1;
    RunFrames(1);
    Log();
  }

  // Loads a save from elsewhere whose download names `file`, runs until its request and
  // its tween are over; the log from the load on.
  Lines LoadTheSave(const std::string& file, const test::PeerProcess& peer) {
    WriteAlteredSave("evil.dat", [&](CVelmora& e) {
      e.variables->SetString("url", peer.Url("/evil.iet"));
      e.variables->SetString("file", file);
      e.caret.queue.push_back(CScriptBlock("call", 0, {{"file", "macro.iet"}, {"label", "dl"}}));
      e.saveData->layerRecords["a"] = {
          CScriptBlock("lyc", 0, {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
          CScriptBlock("lytween", 0,
                       {{"id", "a"},
                        {"param", "left"},
                        {"from", "0"},
                        {"to", "4"},
                        {"time", "32"},
                        {"file", "evil.iet"},
                        {"label", "go"}})};
      e.SetState(CVelmora::RUNNING);
    });
    Tag("load", {{"file", "evil.dat"}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int frame = 0;
         frame < 20 || (engine->GetStatus() == CVelmora::HTTP && std::chrono::steady_clock::now() < deadline);
         ++frame) {
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Log();
  }
};

TEST_F(DownloadedCodeTest, NoScriptIsWrittenAndTheTweensJumpIsRefusedAtTheLoad) {
  const std::string reply = std::string("HTTP/1.1 200 OK\r\nContent-Length: ") +
                            std::to_string(sizeof kEvilScript - 1) + "\r\n\r\n" + kEvilScript;
  test::ScriptedPeer peer({{test::ReadRequest(), test::Send(reply)}});
  const Lines log = LoadTheSave("evil.iet", peer);
  // The layer record named a script the game did not have.
  EXPECT_TRUE(Holds(log, "evil.dat(0): [lytween file=\"evil.iet\""));
  EXPECT_TRUE(Holds(log, "ゲームの外のスクリプトを指すため、セーブデータから受け取りません。"));
  // The game's helper ran, and its download was refused before the request.
  EXPECT_TRUE(Holds(
      log, "macro.iet(2): [httpget] evil.iet はスクリプトやプログラムのファイルのため、書き込みません。"));
  EXPECT_EQ(engine->variables->GetString("code"), "-1");
  EXPECT_EQ(peer.Received(0), "");
  EXPECT_FALSE(std::filesystem::exists(game.path() / "evil.iet"));
  EXPECT_EQ(engine->variables->Find("t.evil"), nullptr);
  EXPECT_EQ(engine->variables->Find("t.reached"), nullptr);
}

TEST_F(DownloadedCodeTest, TheGamesOwnScriptStaysWhateverTheSaveNames) {
  const std::string script = game.Read("main.iet");
  test::ScriptedPeer peer(
      {{test::ReadRequest(), test::Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nevil")}});
  const Lines log = LoadTheSave("main.iet", peer);
  EXPECT_TRUE(Holds(
      log, "macro.iet(2): [httpget] main.iet はスクリプトやプログラムのファイルのため、書き込みません。"));
  EXPECT_EQ(peer.Received(0), "");
  EXPECT_EQ(game.Read("main.iet"), script);
}

}  // namespace
}  // namespace velmora
