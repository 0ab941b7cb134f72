// Lua's own ways to run files and load modules never take a file that the engine's
// writers made: dofile and loadfile fail to open it, require passes over it to its next
// template, package.loadlib fails to open it, and h:include finds nothing. Files no
// writer made load as Lua's library loads them.
#include "engine/lua/luacodeloaders.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "classes/file/writtencodenotes.h"
#include "classes/file/writtenfiles.h"
#include "engine/lua/clua.h"
#include "platform/charset/charset.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_plugins.h"

namespace velmora {
namespace {

class LuaCodeLoadersTest : public ::testing::Test {
 protected:
  // Points the game data path at the temporary game folder and opens the written-files record on
  // its canonical path, so writes wrapped in BeginWrite/EndWrite below count as written; the
  // refusal notes are reset so each test takes only its own.
  LuaCodeLoadersTest() {
    ClearFileCaches();
    CDynamicVariables::GetInstance()->Set("GameDataPath", game.Game());
    CWrittenFiles::Instance().Open(std::filesystem::canonical(game.path()).string());
    ForgetWrittenCodeRefusals(true);
  }
  // Undoes the constructor: closes the record, clears the caches and notes, and releases the
  // variables singleton so the next test starts fresh.
  ~LuaCodeLoadersTest() override {
    CWrittenFiles::Instance().Close();
    ClearFileCaches();
    ForgetWrittenCodeRefusals(true);
    CDynamicVariables::ReleaseInstance();
  }

  // Ship writes a file outside the record, as the game's own file.
  void Ship(const std::string& name, const std::string& bytes) const { game.Write(name, bytes); }
  // BeginWrite returns false on success; wrapping the write between BeginWrite and EndWrite on the
  // native path marks the file as written.
  void Download(const std::string& name, const std::string& bytes) const {
    const std::string native = game.Native(name);
    ASSERT_FALSE(CWrittenFiles::Instance().BeginWrite(native));
    game.Write(name, bytes);
    CWrittenFiles::Instance().EndWrite(native);
  }
  // The same as Download, but copies an existing binary, such as the test plugin.
  void DownloadCopy(const std::filesystem::path& from, const std::string& name) const {
    const std::string native = game.Native(name);
    ASSERT_FALSE(CWrittenFiles::Instance().BeginWrite(native));
    std::filesystem::copy_file(from, native);
    CWrittenFiles::Instance().EndWrite(native);
  }

  // Runs `code`; its error text, or "" when it ran.
  std::string Run(const std::string& code) { return lua.DoString(code) ? lua.lastError : std::string(); }
  std::string Global(const char* name) {
    lua_State* L = lua.GetState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string value = text ? text : "";
    lua_pop(L, 1);
    return value;
  }

  test::TempDir userData;
  // XDG_DATA_HOME is set to a temporary folder before the game folder is made current and before
  // the Lua host is built, since members are built in declaration order.
  test::ScopedEnv userDataHome{"XDG_DATA_HOME", userData.Native().c_str()};
  test::TempDir game;
  test::ScopedCurrentDir inside{game.path()};
  CLua lua{nullptr};
};

TEST_F(LuaCodeLoadersTest, DofileAndLoadfileRunTheGamesFilesAndNeverAWrittenOne) {
  // The shebang line is skipped, and the chunk returns 1, 2, so b reads "2".
  Ship("shipped.lua", "#!/usr/bin/lua\nran = (ran or '') .. 'shipped'\nreturn 1, 2\n");
  Download("events.lua", "ran = 'downloaded'\n");
  EXPECT_EQ(Run("a, b = dofile('shipped.lua')"), "");
  EXPECT_EQ(Global("ran"), "shipped");
  EXPECT_EQ(Global("b"), "2");
  // loadfile returns the compiled chunk without running it; calling it appends "shipped" a second
  // time.
  EXPECT_EQ(Run("f = assert(loadfile('shipped.lua')); f()"), "");
  EXPECT_EQ(Global("ran"), "shippedshipped");

  // A written file fails with the same "cannot open ... No such file or directory" text as a
  // missing one.
  EXPECT_EQ(Run("dofile('events.lua')"), "cannot open events.lua: No such file or directory");
  // loadfile does not raise: it returns nil and the message as its second value.
  EXPECT_EQ(Run("f, message = loadfile('events.lua')\nassert(f == nil)"), "");
  EXPECT_EQ(Global("message"), "cannot open events.lua: No such file or directory");
  // A missing file says the same.
  EXPECT_EQ(Run("dofile('absent.lua')"), "cannot open absent.lua: No such file or directory");
  EXPECT_EQ(Global("ran"), "shippedshipped");
  // Runs with errors as Lua's own: the chunk is named after its file.
  Ship("broken.lua", "\nerror('broken')\n");
  EXPECT_EQ(Run("dofile('broken.lua')"), "broken.lua:2: broken");
  // Only events.lua is noted as refused; the missing absent.lua and the broken but shipped
  // broken.lua are not.
  EXPECT_EQ(TakeWrittenCodeRefusals(), std::vector<std::string>{"events.lua"});
}

TEST_F(LuaCodeLoadersTest, RequirePassesOverAWrittenModuleToItsNextTemplate) {
  Download("util.lua", "which = 'downloaded'\nreturn 'downloaded'\n");
  Ship("lib/util.lua", "which = 'shipped'\nreturn 'shipped'\n");
  // The first template ./?.lua finds the written util.lua and passes over it, so the second
  // template loads lib/util.lua.
  EXPECT_EQ(Run("package.path = './?.lua;./lib/?.lua'\nresult = require 'util'"), "");
  EXPECT_EQ(Global("result"), "shipped");
  EXPECT_EQ(Global("which"), "shipped");

  Download("only.lua", "which = 'downloaded'\n");
  // A module that exists only as a written file gives Lua's usual not-found listing, with one "no
  // file" line per template.
  const std::string error = Run("require 'only'");
  EXPECT_NE(error.find("module 'only' not found:"), std::string::npos) << error;
  EXPECT_NE(error.find("\n\tno file './only.lua'"), std::string::npos) << error;
  EXPECT_NE(error.find("\n\tno file './lib/only.lua'"), std::string::npos) << error;
  EXPECT_EQ(Global("which"), "shipped");

  // A syntax error in a shipped module keeps Lua's "error loading module ... from file" wording.
  Ship("lib/bad.lua", "x = = 1\n");
  EXPECT_EQ(
      Run("require 'bad'"),
      "error loading module 'bad' from file './lib/bad.lua':\n\t./lib/bad.lua:1: unexpected symbol near '='");
  // A package.path that is not a string raises before any search.
  EXPECT_EQ(Run("package.path = {}\nrequire 'other'"), "'package.path' must be a string");
}

TEST_F(LuaCodeLoadersTest, LibrariesAWriterMadeNeverLoadAndTheGamesDo) {
  const std::filesystem::path plugin = test::TestPluginPath("test_plugin.so");
  std::filesystem::copy_file(plugin, game.path() / "shipped.so");
  // The same plugin bytes exist twice: once shipped, once made through the record.
  DownloadCopy(plugin, "downloaded.so");

  // The shipped library opens, and Echo comes back as a function.
  EXPECT_EQ(Run("f = package.loadlib('./shipped.so', 'Echo')\nassert(type(f) == 'function')"), "");
  // The written library yields nil, a message like a missing file's, and "open" as the failing
  // step.
  EXPECT_EQ(Run("f, message, where = package.loadlib('./downloaded.so', 'Echo')\nassert(f == nil)"), "");
  EXPECT_EQ(Global("message"), "./downloaded.so: cannot open shared object file: No such file or directory");
  EXPECT_EQ(Global("where"), "open");
  // A missing symbol in an opened library reports "init" as the failing step.
  EXPECT_EQ(Run("f, message, where = package.loadlib('./shipped.so', 'Absent')"), "");
  EXPECT_EQ(Global("where"), "init");

  // require: the C loader passes over a written library; one that loads but opens no
  // module is the module's error, as Lua's loader has it.
  EXPECT_EQ(Run("package.path = ''\npackage.cpath = './?.so'"), "");
  // With package.path emptied and cpath set to ./?.so, require passes over the written library and
  // lists it as "no file".
  const std::string missing = Run("require 'downloaded'");
  EXPECT_NE(missing.find("module 'downloaded' not found:"), std::string::npos) << missing;
  EXPECT_NE(missing.find("\n\tno file './downloaded.so'"), std::string::npos) << missing;
  // The shipped library loads but has no luaopen_shipped, so the error is the module's own and
  // names that symbol.
  const std::string loaded = Run("require 'shipped'");
  EXPECT_NE(loaded.find("error loading module 'shipped' from file './shipped.so':"), std::string::npos)
      << loaded;
  EXPECT_NE(loaded.find("luaopen_shipped"), std::string::npos) << loaded;
  // The all-in-one loader: the root's library opens no such module.
  const std::string root = Run("require 'shipped.part'");
  // A dotted name is also tried against the library of its root name, shipped.so, which does not
  // open that module either.
  EXPECT_NE(root.find("\n\tno module 'shipped.part' in file './shipped.so'"), std::string::npos) << root;
  // Only one refusal is noted, although both loadlib and require met the written library.
  EXPECT_EQ(TakeWrittenCodeRefusals().size(), 1u);
}

TEST_F(LuaCodeLoadersTest, AnIncludeOfAWrittenFileFindsNothing) {
  Download("events.txt", "included = 'downloaded'\n");
  Ship("story.txt", "included = 'shipped'\n");
  // DoFile is the host's include path, and false means the shipped file ran.
  EXPECT_FALSE(lua.DoFile("story.txt")) << lua.lastError;
  EXPECT_EQ(Global("included"), "shipped");
  // The written file gives the include not-found text, and included keeps its shipped value.
  EXPECT_TRUE(lua.DoFile("events.txt"));
  EXPECT_EQ(lua.lastError, platform::Utf8ToGameText("includeで対象のファイルが見つかりません"));
  EXPECT_EQ(Global("included"), "shipped");
  EXPECT_EQ(TakeWrittenCodeRefusals(), std::vector<std::string>{"events.txt"});
}

}  // namespace
}  // namespace velmora
