// The HTTP tags in the real program against Python's HTTP server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/engine_runner.h"
#include "tests/support/net_peer.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// Lua counts onEnterFrame calls while the slow request waits, and report says "frames ran" only
// when more than ten frames went by. The second httpget downloads into news.txt, and the copy made
// by the next tag shows that the file was complete before the script went on.
TEST(HttpTagsProgramTest, AGameFetchesAPageAndDownloadsAFileWhileItsFramesRun) {
  test::TempDir site;
  site.Write("news.txt", "today");
  test::HttpFolderServer server(site.path());
  test::GameFolder game;
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}});
  game.Write("main.iet",
             "[lua]frames = 0\n"
             "function count() frames = frames + 1 end\n"
             "function report(lua) lua:debug(frames > 10 and 'frames ran' or 'frames stalled') end\n"
             "function setup(lua) lua:setEventHandler{ onEnterFrame = 'count' } end[/lua]\n"
             "[calllua function=setup]\n"
             "[httpget url=\"" +
                 server.Url("/slow/300") +
                 "\" varname_code=c varname_data=d]\n"
                 "[calllua function=report]\n"
                 "[debugprint data=$c]\n[debugprint data=$d]\n"
                 "[httpget url=\"" +
                 server.Url("/news.txt") +
                 "\" filename=news.txt varname_code=c]\n"
                 "[file command=copy src=news.txt dst=copy.txt]\n"
                 "[debugprint data=$c]\n");
  const test::EngineRun run = test::RunEngine(game);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Lines(), (Lines{"Lua: frames ran", "main.iet(8): debugprint 200",
                                "main.iet(9): debugprint slow", "main.iet(12): debugprint 200"}));
  EXPECT_EQ(game.Read("copy.txt"), "today");
}

// A reply whose body stops short of its length and then closes is a failed one, and
// the download it was writing leaves no file.
TEST(HttpTagsProgramTest, ATruncatedReplyFailsAndItsDownloadLeavesNoFile) {
  // The header promises 2000000000 bytes, but only 10000 are sent before the close, so the body
  // ends short of its stated length.
  test::ScriptedPeer peer(
      {{test::ReadRequest(),
        test::Send("HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n" + std::string(10000, 'x')),
        test::Close()}});
  test::GameFolder game;
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}});
  game.Write("main.iet", "[httpget url=\"" + peer.Url("/big") +
                             "\" filename=big.bin varname_code=c]\n[debugprint data=$c]\n");
  const test::EngineRun run = test::RunEngine(game);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.Lines(), (Lines{"main.iet(2): debugprint -3"}));
  // No part of the cut-off download is left under its name.
  EXPECT_FALSE(std::filesystem::exists(game.path() / "big.bin"));
}

// A variable holds at most 16 MiB: a longer body is refused as soon as its length, or
// its chunks, pass that, and the script hears why.
TEST(HttpTagsProgramTest, ABodyLongerThanAVariableHoldsIsRefusedWithAClearMessage) {
  test::TempDir site;
  // (16 << 20) + 1 is 16777217 bytes, one more than the 16777216 in the refusal message, so this
  // body is refused by its length.
  site.Write("large.bin", std::string((16 << 20) + 1, 'L'));
  test::HttpFolderServer server(site.path());
  test::GameFolder game;
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}});
  game.Write("main.iet", "[httpget url=\"" + server.Url("/large.bin") +
                             "\" varname_code=c varname_data=d]\n[debugprint data=$c]\n"
                             "[httpget url=\"" +
                             server.Url("/onechunk/16778216") +
                             "\" varname_code=c varname_data=d]\n[debugprint data=$c]\n");
  const test::EngineRun run = test::RunEngine(game);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::string refused = "[httpget] 受信データが16777216バイトを超えるため、変数に代入しませんでした。";
  // Each refusal is logged at its tag's line, and its code is -3, so the script carries on to the
  // next line.
  EXPECT_EQ(run.Lines(), (Lines{"main.iet(1): " + refused, "main.iet(2): debugprint -3",
                                "main.iet(3): " + refused, "main.iet(4): debugprint -3"}));
}

}  // namespace
}  // namespace velmora
