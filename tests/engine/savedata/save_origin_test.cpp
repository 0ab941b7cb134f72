// Ordinary games that save and load, played as a player would: a game saved and loaded
// again, after a new start, goes on as the game that was never interrupted. The
// player's own save brings everything back; a save from elsewhere (marked under another
// user's key) brings its data and its inert blocks, and loses what only its Lua made.
#include <gtest/gtest.h>

#include <string>

#include "engine/cvelmora.h"
#include "platform/window/window_system.h"
#include "tests/support/main_window_scenario.h"
#include "tests/support/pack_writer.h"
#include "tests/support/scoped_env.h"

namespace velmora {
namespace {

using Origin = CSaveData::Origin;

// Where a game ends up: its trace of scenes and what its Lua queued set.
struct Outcome {
  std::string trace;
  std::string queuedVariable;
  std::string luaOnly;
  std::string file;
  bool operator==(const Outcome& other) const {
    return trace == other.trace && queuedVariable == other.queuedVariable && luaOnly == other.luaOnly &&
           file == other.file;
  }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{" << o.trace << ", " << o.queuedVariable << ", " << o.luaOnly << ", " << o.file << "}";
}

class SaveOriginTest : public test::MainWindowScenario {
 protected:
  void Tag(const std::string& command, const CScriptBlock::Params& params) {
    CScriptBlock block(command, 1);
    block.params = params;
    Engine().ProcessTag(block, false);
  }
  // Saves the game as this player (kOwn) or as a player elsewhere (kForeign), under
  // the name of its origin.
  void Save(Origin origin) {
    test::TempDir elsewhere;
    test::ScopedEnv key("XDG_DATA_HOME", (origin == Origin::kOwn ? userData_ : elsewhere).Native().c_str());
    Tag("save", {{"file", Name(origin)}});
  }
  // Loads a save as a new start of the game would: with no script compiled but the
  // one that runs (as after a reload of the scripts).
  void LoadAfresh(Origin origin) {
    Engine().ReloadScripts();
    Tag("load", {{"file", Name(origin)}});
    Frame();
  }
  std::string Text(const std::string& name) {
    return Engine().variables->Find(name) ? Engine().variables->GetString(name) : "<none>";
  }
  static std::string Name(Origin origin) { return origin == Origin::kOwn ? "own.dat" : "elsewhere.dat"; }
};

// The game's Lua queues a click wait, a variable, a call of its own and a jump to
// another script: the save is made at that wait, with the rest still queued.
const char kLuaQueuesTheWay[] =
    "[lua]\n"
    "function queue(h)\n"
    "  h:enqueueTag('@')\n"
    "  h:enqueueTag{'var', name='lq', data='1'}\n"
    "  h:enqueueTag{'calllua', ['function']='only_lua'}\n"
    "  h:enqueueTag{'jump', file='story/ep2.iet'}\n"
    "end\n"
    "function only_lua(h) h:tag{'var', name='lua_only', data='1'} end\n"
    "function note(h, p) h:tag{'var', name='trace', data=h:var('trace') .. p.at} end\n"
    "[/lua]\n"
    "[var name=trace data=s]\n"
    "[calllua function=queue]\n"
    "[calllua function=note at=x]\n"
    "[stop]\n";

TEST_F(SaveOriginTest, BlocksThatTheGamesLuaQueuedComeBackWithItsOwnSave) {
  game_.Write("story/ep2.iet", "[calllua function=note at=e]\n[stop]\n");
  Start(kLuaQueuesTheWay);
  auto playToTheEnd = [this] {
    EXPECT_EQ(Engine().GetStatus(), CVelmora::CLICK_WAIT);
    Click(platform::VK_LBUTTON);
    Frames(2);
    return Outcome{Text("trace"), Text("lq"), Text("lua_only"), Engine().caret.file};
  };
  Frames(2);
  for (Origin origin : {Origin::kOwn, Origin::kForeign}) Save(origin);
  const Outcome uninterrupted = playToTheEnd();
  EXPECT_EQ(uninterrupted, (Outcome{"se", "1", "1", "story/ep2.iet"}));
  for (Origin origin : {Origin::kOwn, Origin::kForeign}) {
    SCOPED_TRACE(Name(origin));
    LoadAfresh(origin);
    // Only Lua made the call: the game's scripts hold no such block.
    Outcome expected = uninterrupted;
    if (origin == Origin::kForeign) expected.luaOnly = "<none>";
    EXPECT_EQ(playToTheEnd(), expected);
  }
}

TEST_F(SaveOriginTest, AKeyHandlerThatAFolderArchivesScriptSetComesBack) {
  // The script lies in the archive "data.pfs", opened as the folder "data".
  game_.Write("data.pfs",
              test::BuildPack(test::PackFormat::kPf2, {{"d1.iet",
                                                        "[setonpush key=32 handler=calllua function=luakey]\n"
                                                        "[return]\n"}}));
  Start(
      "[lua]function luakey(h) h:tag{'var', name='pushed', data=h:var('pushed + 1')} end[/lua]\n"
      "[var name=pushed data=0]\n"
      "[call file=data/d1.iet]\n"
      "[stop]\n");
  Frames(2);
  for (Origin origin : {Origin::kOwn, Origin::kForeign}) Save(origin);
  Press(platform::VK_SPACE);
  Frames(2);
  EXPECT_EQ(Int("pushed"), 1);
  for (Origin origin : {Origin::kOwn, Origin::kForeign}) {
    SCOPED_TRACE(Name(origin));
    LoadAfresh(origin);
    EXPECT_EQ(Engine().scripts.count("data/d1.iet"), 0u);
    EXPECT_EQ(Int("pushed"), 0);
    Press(platform::VK_SPACE);
    Frames(2);
    EXPECT_EQ(Int("pushed"), 1);
  }
}

}  // namespace
}  // namespace velmora
