/*
 * Tests CLua built with no engine behind it, so everything is driven through its Lua state alone.
 * DoString, CallFunction, TagFilter and DoFile each return true on failure and leave the message
 * in lastError, and many checks also confirm that the Lua stack is empty again afterwards.
 * CLuaFilterTest adds a script block and a helper that installs a filter through the
 * host:setTagFilter method a game would use. CLuaFileTest adds a temporary folder that is made
 * current, cleared file caches and root.pfs as the default archive for files missing from the
 * folder.
 */
#include "engine/lua/clua.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "classes/file/cpackfile.h"
#include "engine/cscriptblock.h"
#include "platform/charset/charset.h"
#include "tests/support/pack_writer.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// A host without an engine: everything that reaches only the Lua state.
class CLuaTest : public ::testing::Test {
 protected:
  // The global `name` as text ("" when it is not a string or number).
  std::string Global(const char* name) {
    // lua_tostring turns numbers into text and gives null for every other type, so nil and
    // booleans come back as ""; the pop keeps the stack balanced for the lua_gettop checks.
    lua_State* L = lua.GetState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string value = text ? text : "";
    lua_pop(L, 1);
    return value;
  }
  // Runs Lua code that must succeed.
  void Run(const std::string& code) { ASSERT_FALSE(lua.DoString(code)) << lua.lastError; }

  // A null engine pointer: the tests below use what works through the Lua state, and the last test
  // shows that now() still answers with a number on this host.
  CLua lua{nullptr};
};

TEST_F(CLuaTest, OpensTheStandardLibrariesTheClassAndPluto) {
  // Checks that the standard libraries are open, including os.execute, io.popen and
  // package.loaders, that the CLua class table carries tag and isDecide, and that pluto
  // round-trips a table: persisting { 1 } and unpersisting it gives back 1 at index 1.
  Run("assert(package and table and io and os and string and math and debug)\n"
      "assert(os.execute and io.popen and package.loaders)\n"
      "assert(type(CLua) == 'table' and type(CLua.tag) == 'function' and type(CLua.isDecide) == 'function')\n"
      "assert(pluto.unpersist({}, pluto.persist({}, { 1 }))[1] == 1)");
  // Opening all the libraries must leave nothing behind on the Lua stack.
  EXPECT_EQ(lua_gettop(lua.GetState()), 0);
}

TEST_F(CLuaTest, DoStringReportsLoadAndRunErrors) {
  // False means success; Global reads the number 3 back as the text "3".
  EXPECT_FALSE(lua.DoString("x = 1 + 2"));
  EXPECT_EQ(Global("x"), "3");

  EXPECT_TRUE(lua.DoString("x = = 1"));
  EXPECT_EQ(lua.lastError, "[string \"x = = 1\"]:1: unexpected symbol near '='");
  // Level 0 adds no position prefix, so lastError is the bare text.
  EXPECT_TRUE(lua.DoString("error('plain', 0)"));
  EXPECT_EQ(lua.lastError, "plain");
  EXPECT_EQ(lua_gettop(lua.GetState()), 0);
}

TEST_F(CLuaTest, ErrorValuesThatAreNoTextStillGiveAMessage) {
  // Tables, nil and booleans get a generated "(error object is a ... value)" text, while a number
  // is turned into its digits.
  const std::pair<const char*, const char*> cases[] = {
      {"error({})", "(error object is a table value)"},
      {"error(nil)", "(error object is a nil value)"},
      {"error(true)", "(error object is a boolean value)"},
      {"error(42, 0)", "42"},
  };
  for (const auto& [code, expected] : cases) {
    EXPECT_TRUE(lua.DoString(code));
    EXPECT_EQ(lua.lastError, expected) << code;
  }
}

TEST_F(CLuaTest, CallFunctionWalksADottedNameAndPassesTheHostAndArguments) {
  // The function takes the host first and then the argument table, so its parameter list shows
  // what CallFunction passes.
  Run("game = { scene = {} }\n"
      "function game.scene.start(...)\n"
      "  local host, args = ...\n"
      "  calls = (calls or 0) + 1\n"
      "  argCount = select('#', ...)\n"
      "  hostIsObject = getmetatable(host).__index == CLua\n"
      "  got = args and (args['function'] .. ',' .. args.x) or 'none'\n"
      "end");
  // With two entries Lua sees args['function'] and args.x, so got is "game.scene.start,1", and
  // select('#') counts 2, the host plus the table.
  EXPECT_FALSE(lua.CallFunction("game.scene.start", {{"function", "game.scene.start"}, {"x", "1"}}));
  EXPECT_EQ(Global("got"), "game.scene.start,1");
  EXPECT_EQ(Global("argCount"), "2");
  // A boolean reads as "" through Global, so the value is checked in Lua on the next line.
  EXPECT_EQ(Global("hostIsObject"), "");  // a boolean: tested below
  Run("assert(hostIsObject == true)");

  // With the default empty map, only the host is passed: args is nil, got becomes "none", argCount
  // is 1, and calls has counted both calls.
  EXPECT_FALSE(lua.CallFunction("game.scene.start"));  // an empty map: the host alone
  EXPECT_EQ(Global("got"), "none");
  EXPECT_EQ(Global("argCount"), "1");
  EXPECT_EQ(Global("calls"), "2");
}

TEST_F(CLuaTest, CallFunctionReportsWhatIsNotAFunction) {
  Run("t = { value = 5, no = false, inner = {} }\nfunction f() end");
  // The expected text is converted from UTF-8 to the game encoding, the same encoding lastError
  // uses.
  const std::string notFound = platform::Utf8ToGameText("指定されたfunctionが見つかりません");
  // Covers a missing root, a missing field, a false value, a number and a table at the end of the
  // path, an empty name and an empty segment; each gives the same message.
  for (const char* name : {"missing", "missing.f", "t.nothing", "t.no.f", "t.value", "t.inner", "", "t..f"}) {
    // Cleared first, so each case proves that it set the message itself.
    lua.lastError.clear();
    EXPECT_TRUE(lua.CallFunction(name)) << name;
    EXPECT_EQ(lua.lastError, notFound) << name;
  }
}

TEST_F(CLuaTest, CallFunctionSurvivesIndexingAValueThatIsNoTable) {
  Run("t = { value = 5 }\nfunction f() end");
  // t.value is the number 5, and "f." indexes the function f with an empty key; Lua raises
  // "attempt to index", which CallFunction reports instead of the not-found message.
  for (const char* name : {"t.value.f", "f."}) {
    EXPECT_TRUE(lua.CallFunction(name));
    EXPECT_NE(lua.lastError.find("attempt to index"), std::string::npos) << lua.lastError;
  }
  // The state still runs code after the caught error, and the stack is empty.
  Run("t.after = true");  // the state is still usable
  EXPECT_EQ(lua_gettop(lua.GetState()), 0);
}

TEST_F(CLuaTest, CallFunctionReportsTheFunctionsError) {
  Run("function fails() error('broken') end");
  EXPECT_TRUE(lua.CallFunction("fails"));
  // An error raised inside the called function keeps its position prefix, with the chunk named
  // after the DoString source.
  EXPECT_EQ(lua.lastError, "[string \"function fails() error('broken') end\"]:1: broken");
}

class CLuaFilterTest : public CLuaTest {
 protected:
  // Installs the filter that `code` returns through the API, as a game would.
  void Install(const std::string& code) {
    // The code is wrapped in a function that is called at once, so its return value becomes the
    // argument of setTagFilter; going through CallFunction makes host the real CLua object.
    Run("function install(host) host:setTagFilter((function() " + code + " end)()) end");
    ASSERT_FALSE(lua.CallFunction("install")) << lua.lastError;
  }
  CScriptBlock block{"print", "text", "hello", 3};
};

TEST_F(CLuaFilterTest, WithoutAFilterNothingIsTaken) {
  bool taken = true;
  // False means no error; with no filter installed, taken keeps the value it had.
  EXPECT_FALSE(lua.TagFilter(block, taken));
  EXPECT_TRUE(taken);  // unchanged
}

TEST_F(CLuaFilterTest, TheFunctionForTheCommandDecides) {
  // The filter is a table keyed by command name; the print entry gets the host and a table of the
  // block's parameters, and its result decides taken.
  Install("return { print = function(host, params) seen = params.text; return take end }");
  bool taken = false;
  Run("take = true");
  EXPECT_FALSE(lua.TagFilter(block, taken));
  EXPECT_TRUE(taken);
  EXPECT_EQ(Global("seen"), "hello");

  Run("take = false");
  EXPECT_FALSE(lua.TagFilter(block, taken));
  EXPECT_FALSE(taken);

  // A nil result counts as false, so taken goes from true to false.
  Run("take = nil");  // no boolean: taken as a condition
  taken = true;
  EXPECT_FALSE(lua.TagFilter(block, taken));
  EXPECT_FALSE(taken);

  taken = true;
  // A command that has no entry in the table leaves taken untouched.
  EXPECT_FALSE(lua.TagFilter(CScriptBlock("wait"), taken));  // no function for this command
  EXPECT_TRUE(taken);
}

TEST_F(CLuaFilterTest, TheFilterSeesACopyOfTheParameters) {
  Install("return { print = function(host, params) params.text = 'changed'; params.extra = 1 end }");
  bool taken = false;
  EXPECT_FALSE(lua.TagFilter(block, taken));
  // Changing or adding keys in params inside the filter does not reach the block, which still
  // holds only text=hello.
  EXPECT_EQ(block.params, (CScriptBlock::Params{{"text", "hello"}}));
}

TEST_F(CLuaFilterTest, AFailingFilterReportsAndStaysInstalled) {
  Install("return { print = function() count = (count or 0) + 1; error('filter broke', 0) end }");
  bool taken = false;
  // Every call reports the error; the second round shows that the filter stayed installed, so
  // count reaches 2.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(lua.TagFilter(block, taken));
    EXPECT_EQ(lua.lastError, "filter broke");
  }
  EXPECT_EQ(Global("count"), "2");
}

TEST_F(CLuaFilterTest, AFilterThatIsNoTableFailsWithoutStoppingTheState) {
  // Installing 42 succeeds; the failure only shows when TagFilter indexes the number by the
  // command name.
  Install("return 42");
  bool taken = false;
  EXPECT_TRUE(lua.TagFilter(block, taken));
  EXPECT_NE(lua.lastError.find("attempt to index"), std::string::npos) << lua.lastError;
  Run("still = 'running'");
  EXPECT_EQ(Global("still"), "running");
}

TEST_F(CLuaFilterTest, NilOrFalseSwitchTheFilterOff) {
  // Installing nil or false after a working filter removes it, and TagFilter then acts as if none
  // had been set, leaving taken false.
  for (const char* off : {"return nil", "return false"}) {
    Install("return { print = function() return true end }");
    Install(off);
    bool taken = false;
    EXPECT_FALSE(lua.TagFilter(block, taken)) << off;
    EXPECT_FALSE(taken) << off;
  }
}

class CLuaFileTest : public CLuaTest {
 protected:
  void SetUp() override {
    // Clears any file state that earlier tests left behind; the archive name points lookups of
    // missing files at root.pfs inside the temporary folder.
    ClearFileCaches();
    CPackFile::s_defaultPackName = "root.pfs";
  }
  void TearDown() override { ClearFileCaches(); }

  test::TempDir dir_;
  // Declared after dir_, so it is built once the folder exists and is undone before the folder
  // goes; relative paths in DoFile resolve inside it.
  test::ScopedCurrentDir inside_{dir_.path()};
};

TEST_F(CLuaFileTest, RunsAPlainFileWithItsNameInMessages) {
  dir_.Write("scripts/boot.lua", "#!shebang line\nloaded = 'yes'\nerror('stop here')\n");
  EXPECT_TRUE(lua.DoFile("scripts\\boot.lua"));
  EXPECT_EQ(Global("loaded"), "yes");
  EXPECT_EQ(lua.lastError, "scripts\\boot.lua:3: stop here");
}

TEST_F(CLuaFileTest, AFileThatFailsAtRunTimeRunsOnce) {
  dir_.Write("fails.lua", "runs = (runs or 0) + 1\nerror('once')");
  dir_.Write("root.pfs",
             test::BuildPack(test::PackFormat::kPf2, {{"fails.lua", "runs = (runs or 0) + 100"}}));
  // The folder's file is found first; its run-time error is reported, and the archive copy, which
  // would add 100, is not tried, so runs is 1.
  EXPECT_TRUE(lua.DoFile("fails.lua"));
  EXPECT_EQ(Global("runs"), "1");
  EXPECT_EQ(lua.lastError, "fails.lua:2: once");
}

TEST_F(CLuaFileTest, AFileMissingFromTheFolderComesFromTheArchives) {
  // The packed entry is 32 bytes: the 27 bytes of code, a NUL, then "junk"; DoFile must still load
  // it without error.
  dir_.Write("root.pfs",
             test::BuildPack(test::PackFormat::kPf2,
                             {{"lua\\packed.lua", std::string("packed = 'from the archive'\0junk", 32)},
                              {"lua\\broken.lua", "error('packed failure', 0)"}}));
  EXPECT_FALSE(lua.DoFile("lua\\packed.lua")) << lua.lastError;
  EXPECT_EQ(Global("packed"), "from the archive");
  // A forward-slash name finds the entry stored with backslashes, and the level-0 error gives the
  // bare message.
  EXPECT_TRUE(lua.DoFile("lua/broken.lua"));
  EXPECT_EQ(lua.lastError, "packed failure");

  // A file that is in neither the folder nor the archive gives the include not-found text.
  EXPECT_TRUE(lua.DoFile("lua\\missing.lua"));
  EXPECT_EQ(lua.lastError, platform::Utf8ToGameText("includeで対象のファイルが見つかりません"));
}

TEST_F(CLuaFileTest, IncludeTakesOnlyAText) {
  dir_.Write("inc.lua", "included = (included or 0) + 1");
  Run("function go(host)\n"
      "  host:include('inc.lua')\n"
      "  host:include(42)\n"
      "  after = 'went on'\n"
      "end");
  // include with a number sets lastError but raises nothing, so go runs on to the end and
  // CallFunction returns false; inc.lua ran exactly once.
  EXPECT_FALSE(lua.CallFunction("go")) << lua.lastError;
  EXPECT_EQ(Global("included"), "1");
  EXPECT_EQ(Global("after"), "went on");
  EXPECT_EQ(lua.lastError, platform::Utf8ToGameText("includeの引数が不正です"));
}

TEST_F(CLuaTest, HostObjectsMadeInLuaOrMisusedMethodsRaiseErrors) {
  // CLua() called from Lua gives an object with the class metatable but no engine, so its now
  // raises "serves no engine"; host.now called without self raises "CLua expected"; the real
  // host's now returns a number.
  Run("function go(host)\n"
      "  local made = CLua()\n"
      "  assert(getmetatable(made).__index == CLua)\n"
      "  local ok, message = pcall(made.now, made)\n"
      "  assert(not ok and message:find('serves no engine'), message)\n"
      "  ok, message = pcall(host.now)\n"
      "  assert(not ok and message:find('CLua expected'), message)\n"
      "  assert(type(host:now()) == 'number')\n"
      "end");
  EXPECT_FALSE(lua.CallFunction("go")) << lua.lastError;
}

}  // namespace
}  // namespace velmora
