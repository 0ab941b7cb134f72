// The HTTP tags in the real program against Python's HTTP server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_runner.h"
#include "tests/support/net_peer.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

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

}  // namespace
}  // namespace velmora
