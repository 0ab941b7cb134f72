// The mark of the engine's own saves: a save it wrote under this user's key comes back
// whole; any other (unmarked, marked under another key, or changed in any byte) is a
// save from elsewhere. The key lives in the user's data folder, never in a game's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/savemark.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/save_bombs.h"
#include "tests/support/scoped_env.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

constexpr size_t kHeaderSize = 8;

int ModeOf(const std::filesystem::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class SaveMarkTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    game.Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Start());
    ASSERT_FALSE(engine->lua->DoString("function mark(host) host:tag{'var', name='t.ran', data='1'} end"));
    RunFrames(1);
    // A block the game's scripts do not have, queued as the game's own Lua may queue it:
    // the player's own save brings it back, a save from elsewhere does not.
    engine->caret.queue.emplace_back("calllua", "function", "mark", -1);
    engine->variables->SetString("pad", "abcdefghij");
    Log();
  }
  // Loads `name` and tells whether the queued block came back; false also when the
  // save was refused.
  bool LoadsAsOwn(const std::string& name) {
    Tag("load", {{"file", name}});
    Log();
    return engine->caret.queue.size() == 1 && engine->caret.queue.front().command == "calllua";
  }
  size_t MarkOf(const std::string& file) {
    return CSaveMark::Find(reinterpret_cast<const uint8_t*>(file.data()) + kHeaderSize,
                           file.size() - kHeaderSize);
  }
};

TEST_F(SaveMarkTest, AnOwnSaveIsMarkedUnderAKeyOfTheUserAloneAndComesBackWhole) {
  Tag("save", {{"file", "own.dat"}});
  const std::filesystem::path key = userData.path() / "velmora" / "save.key";
  ASSERT_TRUE(std::filesystem::exists(key));
  EXPECT_EQ(std::filesystem::file_size(key), CSaveMark::kSize);
  EXPECT_EQ(ModeOf(key), 0600);
  EXPECT_EQ(ModeOf(key.parent_path()), 0700);
  const std::string file = game.Read("own.dat");
  EXPECT_NE(MarkOf(file), CSaveMark::kNone);
  EXPECT_TRUE(LoadsAsOwn("own.dat"));
  EXPECT_EQ(Log(), Lines{});
  // The key stays: a second save is marked under the same one.
  const std::string keyBytes = userData.Read("velmora/save.key");
  Tag("save", {{"file", "again.dat"}});
  EXPECT_EQ(userData.Read("velmora/save.key"), keyBytes);
  EXPECT_TRUE(LoadsAsOwn("again.dat"));
}

TEST_F(SaveMarkTest, ASaveChangedInAnyByteOrMarkedElsewhereLoadsAsOneFromElsewhere) {
  Tag("save", {{"file", "own.dat"}});
  const std::string whole = game.Read("own.dat");
  const size_t markAt = kHeaderSize + MarkOf(whole);
  const size_t valueAt = whole.find("abcdefghij");
  ASSERT_NE(valueAt, std::string::npos);
  struct Case {
    const char* description;
    size_t at;
  };
  const Case cases[] = {
      {"the version, still one that is read", 4},
      {"a variable's text", valueAt + 3},
      {"the mark's first byte", markAt},
      {"the mark's last byte", markAt + CSaveMark::kSize - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    std::string changed = whole;
    changed[c.at] = static_cast<char>(changed[c.at] ^ 0x01);
    game.Write("changed.dat", changed);
    EXPECT_FALSE(LoadsAsOwn("changed.dat"));
    // It was loaded all the same, as data.
    EXPECT_TRUE(engine->variables->Find("pad"));
    EXPECT_TRUE(LoadsAsOwn("own.dat"));
  }
  // The same state marked under another user's key, or not marked at all.
  WriteAlteredSave("elsewhere.dat", [](CVelmora&) {});
  EXPECT_FALSE(LoadsAsOwn("elsewhere.dat"));
  game.Write("unmarked.dat", test::MakeSave(*engine));
  EXPECT_EQ(MarkOf(game.Read("unmarked.dat")), CSaveMark::kNone);
  EXPECT_FALSE(LoadsAsOwn("unmarked.dat"));
}

TEST_F(SaveMarkTest, AKeyThatCannotBeMadeOrWouldLieInTheGameLeavesSavesUnmarkedSaidOnce) {
  struct Case {
    const char* description;
    std::string dataFolder;
    std::string logged;
  };
  test::TempDir elsewhere;
  elsewhere.Write("a-file", "not a folder");
  const Case cases[] = {
      {"in the game folder", game.Native("userdata"),
       ": 鍵の置き場所がゲームかセーブのフォルダの中にあるため、セーブデータに印を付けません。"},
      {"below a file", elsewhere.Native("a-file/data"), ": 鍵を作れないため、セーブデータに印を付けません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // A new engine, as a new start of the game.
    engine.reset();
    test::ScopedEnv dataHome("XDG_DATA_HOME", c.dataFolder.c_str());
    ASSERT_FALSE(Start());
    engine->caret.queue.emplace_back("calllua", "function", "mark", -1);
    Tag("save", {{"file", "one.dat"}});
    Tag("save", {{"file", "two.dat"}});
    const Lines log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(c.logged), std::string::npos) << log[0];
    EXPECT_FALSE(std::filesystem::exists(c.dataFolder + "/velmora/save.key"));
    EXPECT_EQ(MarkOf(game.Read("one.dat")), CSaveMark::kNone);
    EXPECT_FALSE(LoadsAsOwn("one.dat"));
  }
}

}  // namespace
}  // namespace velmora
