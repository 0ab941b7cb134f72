// The mark of the engine's own saves: a save it wrote under this user's key comes back
// whole; any other (unmarked, marked under another key, or changed in any byte) is a
// save from elsewhere. The key lives in the user's data folder, never in a game's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
    // The key's path as Linux writes it: it is typed into a shell, not into a game.
    EXPECT_EQ(log[0], c.dataFolder + "/velmora/save.key" + c.logged);
    EXPECT_FALSE(std::filesystem::exists(c.dataFolder + "/velmora/save.key"));
    EXPECT_EQ(MarkOf(game.Read("one.dat")), CSaveMark::kNone);
    EXPECT_FALSE(LoadsAsOwn("one.dat"));
  }
}

// A key of another size is no key: it is not used, nor replaced by a new one, which
// would make every marked save a save from elsewhere for good. Saving or loading says
// once what is wrong and both ways out: the player's copy put back makes the marked
// saves the player's own again; the key removed, the next save makes a new one, and the
// saves marked before load as saves from elsewhere.
TEST_F(SaveMarkTest, AKeyOfAnotherSizeIsNotUsedAndBothWaysOutAreSaid) {
  namespace fs = std::filesystem;
  Tag("save", {{"file", "own.dat"}});
  const fs::path key = userData.path() / "velmora" / "save.key";
  const std::string copy = userData.Read("velmora/save.key");
  ASSERT_EQ(copy.size(), CSaveMark::kSize);
  const std::string quoted = "'" + key.string() + "'";
  const std::string said =
      key.string() +
      ": 鍵が空か、長さが32バイトではないため、鍵を使わず、セーブデータに印を付けません。"
      "印のあるセーブデータも、ほかから来たものとして読み込みます。直すには: 鍵の控えを " +
      quoted + " に戻すと、これまでのセーブデータが本人のものに戻ります。控えがなければ rm " + quoted +
      " で消すと、次のセーブで新しい鍵が作られ、これまでのセーブデータはほかから来たものとし"
      "て読み込まれます。";
  auto restart = [&] {
    engine.reset();
    ASSERT_FALSE(Start());
    engine->caret.queue.emplace_back("calllua", "function", "mark", -1);
  };
  struct Case {
    const char* description;
    std::string key;
    bool loadFirst;
  };
  const Case cases[] = {
      {"empty, at a load", "", true},
      {"empty, at a save", "", false},
      {"cut short, at a load", copy.substr(1), true},
      {"one byte more, at a save", copy + "k", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    userData.Write("velmora/save.key", c.key);
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    restart();
    if (c.loadFirst) {
      Tag("load", {{"file", "own.dat"}});
      // The key's line, then what the save from elsewhere could not bring.
      const Lines log = Log();
      ASSERT_EQ(log.size(), 2u);
      EXPECT_EQ(log[0], said);
      EXPECT_TRUE(engine->caret.queue.empty());
      Tag("save", {{"file", "unmarked.dat"}});
    } else {
      Tag("save", {{"file", "unmarked.dat"}});
      EXPECT_EQ(Log(), Lines{said});
      EXPECT_FALSE(LoadsAsOwn("own.dat"));
    }
    // Said once a run; the key stays as it is.
    EXPECT_EQ(Log(), Lines{});
    EXPECT_EQ(MarkOf(game.Read("unmarked.dat")), CSaveMark::kNone);
    EXPECT_EQ(userData.Read("velmora/save.key"), c.key);
  }
  // The player's copy put back: the saves are the player's own again.
  userData.Write("velmora/save.key", copy);
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
  restart();
  EXPECT_TRUE(LoadsAsOwn("own.dat"));
  EXPECT_EQ(Log(), Lines{});
  // The key removed: the next save makes a new one, under which the earlier saves are
  // from elsewhere.
  fs::remove(key);
  restart();
  Tag("save", {{"file", "new.dat"}});
  EXPECT_EQ(Log(), Lines{});
  EXPECT_NE(userData.Read("velmora/save.key"), copy);
  EXPECT_TRUE(LoadsAsOwn("new.dat"));
  EXPECT_FALSE(LoadsAsOwn("own.dat"));
  EXPECT_EQ(Log(), Lines{});
}

// A key is used only while it is the player's alone, as ssh treats a private key:
// otherwise saves go unmarked and load as outside data, the key stays as it is, and
// one line tells where it is and the command that mends it.
TEST_F(SaveMarkTest, AKeyThatIsNotThePlayersAloneIsNotUsedAndTheFixIsSaidOnce) {
  namespace fs = std::filesystem;
  const std::string keyBytes(CSaveMark::kSize, 'k');
  struct Case {
    const char* description;
    std::function<void(const fs::path& folder, const fs::path& key)> make;
    std::string fix;  // "" for a key that is private and marks
  };
  auto write = [&](const fs::path& key, int mode) {
    std::ofstream(key, std::ios::binary) << keyBytes;
    chmod(key.c_str(), static_cast<mode_t>(mode));
  };
  std::vector<Case> cases = {
      {"private", [&](const fs::path&, const fs::path& key) { write(key, 0600); }, ""},
      {"readable by all", [&](const fs::path&, const fs::path& key) { write(key, 0644); }, "chmod 600 '%k'"},
      {"readable by the group", [&](const fs::path&, const fs::path& key) { write(key, 0640); },
       "chmod 600 '%k'"},
      {"writable by others only", [&](const fs::path&, const fs::path& key) { write(key, 0602); },
       "chmod 600 '%k'"},
      {"in a folder the group may write",
       [&](const fs::path& folder, const fs::path& key) {
         write(key, 0600);
         chmod(folder.c_str(), 0770);
       },
       "chmod 700 '%f'"},
      {"in a folder all may write, no key yet",
       [&](const fs::path& folder, const fs::path&) { chmod(folder.c_str(), 0777); }, "chmod 700 '%f'"},
      {"a link to a private key",
       [&](const fs::path& folder, const fs::path& key) {
         write(folder / "real.key", 0600);
         fs::create_symlink(folder / "real.key", key);
       },
       "rm '%k'"},
  };
  // Another user's key can be made only by the superuser.
  if (geteuid() == 0) {
    cases.push_back({"another user's",
                     [&](const fs::path&, const fs::path& key) {
                       write(key, 0600);
                       ASSERT_EQ(chown(key.c_str(), 65534, 65534), 0);
                     },
                     "chown 0 '%k'"});
    cases.push_back({"in another user's folder",
                     [&](const fs::path& folder, const fs::path& key) {
                       write(key, 0600);
                       ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
                     },
                     "chown 0 '%f'"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    test::TempDir dataHome;
    const fs::path folder = dataHome.path() / "velmora";
    const fs::path key = folder / "save.key";
    fs::create_directory(folder);
    chmod(folder.c_str(), 0700);
    c.make(folder, key);
    const bool wasLink = fs::is_symlink(key);
    const bool wasThere = fs::exists(fs::symlink_status(key));
    engine.reset();  // a new start of the game
    test::ScopedEnv home("XDG_DATA_HOME", dataHome.Native().c_str());
    ASSERT_FALSE(Start());
    engine->caret.queue.emplace_back("calllua", "function", "mark", -1);
    Tag("save", {{"file", "one.dat"}});
    Tag("save", {{"file", "two.dat"}});
    const Lines log = Log();
    // The load finds the key as the saves did, and says nothing more of it.
    Tag("load", {{"file", "one.dat"}});
    for (const std::string& line : Log()) EXPECT_EQ(line.find(key.string()), std::string::npos) << line;
    const bool own = engine->caret.queue.size() == 1 && engine->caret.queue.front().command == "calllua";
    if (c.fix.empty()) {
      EXPECT_EQ(log, Lines{});
      EXPECT_NE(MarkOf(game.Read("one.dat")), CSaveMark::kNone);
      EXPECT_TRUE(own);
      EXPECT_EQ(dataHome.Read("velmora/save.key"), keyBytes);
      continue;
    }
    std::string fix = c.fix;
    const size_t at = fix.find('%');
    fix.replace(at, 2, fix[at + 1] == 'k' ? key.string() : folder.string());
    EXPECT_EQ(MarkOf(game.Read("one.dat")), CSaveMark::kNone);
    EXPECT_EQ(MarkOf(game.Read("two.dat")), CSaveMark::kNone);
    EXPECT_FALSE(own);
    ASSERT_EQ(log.size(), 1u);
    // The path as Linux writes it, then the command that mends it.
    EXPECT_EQ(log[0].rfind(key.string() + ": ", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("セーブデータに印を付けません。直すには: " + fix), std::string::npos) << log[0];
    EXPECT_EQ(log[0].find('\\'), std::string::npos) << log[0];
    // No key is made in its place, and a key that was there stays as it was.
    EXPECT_EQ(fs::exists(fs::symlink_status(key)), wasThere);
    EXPECT_EQ(fs::is_symlink(key), wasLink);
    if (wasThere) {
      EXPECT_EQ(dataHome.Read("velmora/save.key"), keyBytes);
    }
  }
}

}  // namespace
}  // namespace velmora
