/*
 * Drives pluto.persist and pluto.unpersist from Lua, with a fresh Lua state for each test. Persist
 * takes a table mapping unwritable values to keys, plus the value, and gives a byte string.
 * Unpersist takes the reverse table, key to value, plus those bytes. The tests round-trip scalars,
 * nested, shared and cyclic tables and metatables. They also check that unwritable values and
 * too-deep nesting raise readable errors, and that malformed bytes each fail with their own
 * message.
 */
#include "platform/luapersist/lua_persist.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace velmora::platform {
namespace {

class LuaPersistTest : public ::testing::Test {
 protected:
  LuaPersistTest() : L(luaL_newstate()) {
    // The standard libraries give the scripts io, coroutine, debug and pcall beside the pluto
    // table.
    luaL_openlibs(L);
    OpenLuaPersist(L);
  }
  ~LuaPersistTest() override { lua_close(L); }

  // Runs Lua code; the error message, or "" when it ran.
  std::string Run(const std::string& code) {
    // A failure to load and a failure to run both leave one error message on the stack; it is read
    // and popped so the stack stays balanced.
    if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0) return "";
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
  }

  // pluto.unpersist({}, bytes): the error message, or "" when it read a value.
  std::string Unpersist(const std::string& bytes) {
    lua_getglobal(L, "pluto");
    lua_getfield(L, -1, "unpersist");
    lua_newtable(L);
    lua_pushlstring(L, bytes.data(), bytes.size());
    // Two arguments and one result: the result or the message sits above the pluto table, so two
    // pops empty the stack either way.
    const int status = lua_pcall(L, 2, 1, 0);
    std::string error = status ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);
    return error;
  }

  lua_State* L;
};

TEST_F(LuaPersistTest, NestedValuesComeBackEqual) {
  // The count of 12 is the ten array entries plus nested and empty; "with\0zero" keeps its zero
  // byte and its length of 9.
  EXPECT_EQ(Run(R"(
    local original = {
      1, 2.5, -0.125, 1e300, math.huge, -math.huge, "text", "with\0zero", true, false,
      nested = { deeper = { deepest = "x" }, [10] = "ten", [true] = "yes", [1.5] = "a half" },
      empty = {},
    }
    local copy = pluto.unpersist({}, pluto.persist({}, original))
    assert(copy ~= original)
    assert(copy[1] == 1 and copy[2] == 2.5 and copy[3] == -0.125 and copy[4] == 1e300)
    assert(copy[5] == math.huge and copy[6] == -math.huge)
    assert(copy[7] == "text" and copy[8] == "with\0zero" and #copy[8] == 9)
    assert(copy[9] == true and copy[10] == false)
    assert(copy.nested.deeper.deepest == "x" and copy.nested[10] == "ten")
    assert(copy.nested[true] == "yes" and copy.nested[1.5] == "a half")
    assert(next(copy.empty) == nil)
    local count = 0
    for _ in pairs(copy) do count = count + 1 end
    assert(count == 12, count)
  )"),
            "");
}

TEST_F(LuaPersistTest, ScalarsAndNilAreValuesOfTheirOwn) {
  // nil and NaN get checks of their own: ipairs would stop at nil, and NaN never equals itself, so
  // only its unequalness shows it came back.
  EXPECT_EQ(Run(R"(
    for _, value in ipairs({ 0, -7, "", "a", true, false }) do
      assert(pluto.unpersist({}, pluto.persist({}, value)) == value)
    end
    assert(pluto.unpersist({}, pluto.persist({}, nil)) == nil)
    local nan = pluto.unpersist({}, pluto.persist({}, 0/0))
    assert(nan ~= nan)
  )"),
            "");
}

TEST_F(LuaPersistTest, SharedTablesAndCyclesStayShared) {
  // Every path to shared must reach one copy, cycles must lead back to the copy's root, and a
  // table key must find its value under the copied table.
  EXPECT_EQ(Run(R"(
    local shared = { name = "shared" }
    local root = { a = shared, b = shared, list = { shared } }
    root.self = root
    root.list.parent = root
    root[shared] = "a table as a key"
    local copy = pluto.unpersist({}, pluto.persist({}, root))
    assert(copy.a == copy.b and copy.list[1] == copy.a and copy.a.name == "shared")
    assert(copy.self == copy and copy.list.parent == copy)
    assert(copy[copy.a] == "a table as a key")
  )"),
            "");
}

TEST_F(LuaPersistTest, MetatablesComeAlong) {
  // __metatable hides the metatable from getmetatable, yet the metatable is still written;
  // debug.getmetatable shows that both copies share one.
  EXPECT_EQ(Run(R"(
    local meta = { __index = { greeting = "hello" } }
    meta.__metatable = "locked"
    local a, b = setmetatable({}, meta), setmetatable({}, meta)
    local copy = pluto.unpersist({}, pluto.persist({}, { a, b }))
    assert(copy[1].greeting == "hello")
    assert(getmetatable(copy[1]) == "locked")
    assert(debug.getmetatable(copy[1]) == debug.getmetatable(copy[2]))
  )"),
            "");
}

TEST_F(LuaPersistTest, PermanentsStandForWhatCannotBeWritten) {
  // handler and io.stdout go out as their keys and come back through the reverse table;
  // unpersisting without them fails, naming the permanent.
  EXPECT_EQ(Run(R"(
    local function handler() return 42 end
    local state = { onClick = handler, out = io.stdout, name = "kept" }
    local bytes = pluto.persist({ [handler] = "handler", [io.stdout] = 1 }, state)
    local copy = pluto.unpersist({ handler = handler, [1] = io.stdout }, bytes)
    assert(copy.onClick == handler and copy.out == io.stdout and copy.name == "kept")
    local ok, message = pcall(pluto.unpersist, {}, bytes)
    assert(not ok and message:find("permanent", 1, true), message)
  )"),
            "");
}

TEST_F(LuaPersistTest, WhatCannotBeWrittenRaisesAClearError) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"local up = 1; return { f = function() return up end }", "function"},
      {"return { print }", "function"},
      {"return { io.stdout }", "userdata"},
      {"return { coroutine.create(function() end) }", "thread"},
      {"local f = function() end; return { f }, { [f] = {} }", "must map to booleans"},
  };
  for (const auto& [make, expected] : cases) {
    // Each snippet returns the value and, in the last case, its permanents. error with level 0
    // rethrows without a position prefix, so the search sees persist's own words.
    const std::string error = Run("local value, permanents = (function() " + make +
                                  " end)()\n"
                                  "local ok, message = pcall(pluto.persist, permanents or {}, value)\n"
                                  "assert(not ok)\n"
                                  "error(message, 0)");
    EXPECT_NE(error.find(expected), std::string::npos) << make << ": " << error;
  }
}

TEST_F(LuaPersistTest, NestingIsLimitedBothWays) {
  const std::string nest = "local function nest(n) local t = {} for i = 1, n do t = { t } end return t end\n";
  // 900 levels round-trip while 5000 fail, on writing and on reading alike, so the limit lies in
  // between.
  EXPECT_EQ(Run(nest + "local copy = pluto.unpersist({}, pluto.persist({}, nest(900)))\n"
                       "for i = 1, 900 do copy = copy[1] end\n"
                       "assert(next(copy) == nil)"),
            "");
  EXPECT_NE(Run(nest + "pluto.persist({}, nest(5000))").find("nested more than"), std::string::npos);

  // The nesting is built by hand because persist would refuse to write it.
  std::string deep = "VLP1";
  for (int i = 0; i < 5000; ++i) deep += "\x05\x00\x01\x00";  // table, no metatable, key 1 = ...
  EXPECT_NE(Unpersist(deep).find("nested more than"), std::string::npos);
}

TEST_F(LuaPersistTest, UnpersistRejectsWhatPersistDidNotWrite) {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {""s, "not written by pluto.persist"},
      {"PLUT\x00"s, "not written by pluto.persist"},
      {"VLP1"s, "ends too early"},
      {"VLP1\x03\x00\x00"s, "ends too early"},
      {"VLP1\x04\xff\xff\xff\xff"s
       "abc",
       "ends too early"},
      {"VLP1\x04\x02\x00\x00\x00"s
       "a",
       "ends too early"},
      {"VLP1\x05\x00\x01\x02"s, "ends too early"},
      {"VLP1\x06\x01\x00\x00\x00"s, "does not exist"},
      {"VLP1\x05\x00\x01\x06\x02\x00\x00\x00\x00"s, "does not exist"},
      {"VLP1\x05\x00\x01\x06\x00\x00\x00\x00\x00"s, "does not exist"},
      {"VLP1\x09"s, "unknown value kind"},
      {"VLP1\x01\x01"s, "bytes follow"},
      {"VLP1\x05\x02\x00"s, "metatable is not a table"},
      {"VLP1\x05\x00\x03\x00\x00\x00\x00\x00\x00\xf8\x7f\x01\x00"s, "key is not a number"},
      {"VLP1\x07\x05\x00\x00"s, "bad key"},
      {"VLP1\x07\x04\x01\x00\x00\x00x"s, "missing from the permanents"},
  };
  // Each malformed input, from a wrong header to cut-short data, bad references, kinds and keys,
  // must stop with its own message.
  for (const auto& [bytes, expected] : cases) {
    const std::string error = Unpersist(bytes);
    EXPECT_NE(error.find(expected), std::string::npos) << testing::PrintToString(bytes) << ": " << error;
  }
  // A table may refer to itself while it is being read.
  EXPECT_EQ(Unpersist("VLP1\x05\x00\x01\x06\x01\x00\x00\x00\x00"s), "");
}

TEST_F(LuaPersistTest, ArgumentsAreChecked) {
  // Permanents must be a table, a value must be given, and the bytes must be a string.
  EXPECT_NE(Run("pluto.persist(nil, {})").find("bad argument #1"), std::string::npos);
  EXPECT_NE(Run("pluto.persist({})").find("bad argument #2"), std::string::npos);
  EXPECT_NE(Run("pluto.unpersist({}, {})").find("bad argument #2"), std::string::npos);
}

}  // namespace
}  // namespace velmora::platform
