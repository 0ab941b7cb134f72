/*
 * Tests the basic var operations through VarRunner, which runs each block against a store of its
 * own, a queue of scripted random draws and a captured log, and also calls RandomInRange directly.
 * The table-driven tests build a fresh runner for each case, so nothing carries over between
 * cases. Each case fills the store, builds the block's parameters, leaving a key out when its
 * field is null, and then checks what the block stored. The random cases also check that a block
 * takes exactly one draw from the queue.
 */
#include "engine/tags/var/variableoperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tests/engine/tags/var/var_test_runner.h"

namespace velmora {
namespace {

// The store holds the global g. In the call cases it also holds two pushed scopes, outer first and
// param innermost. With local, only the innermost scope is asked, so g and outer read 0 although
// they exist. Without local, the whole store is searched.
TEST(VarExist, AsksTheInnermostScopeOrTheWholeStore) {
  struct Case {
    const char* description;
    bool inCall;
    bool local;
    const char* target;
    int32_t expected;
  };
  const Case cases[] = {
      {"global, plain", false, false, "g", 1},
      {"missing, plain", false, false, "none", 0},
      {"global, local outside every call", false, true, "g", 0},
      {"parameter, plain", true, false, "param", 1},
      {"parameter, local", true, true, "param", 1},
      {"global, local inside a call", true, true, "g", 0},
      {"outer parameter, local", true, true, "outer", 0},
  };
  for (const Case& c : cases) {
    test::VarRunner var;
    var.variables.SetInt("g", 5);
    if (c.inCall) {
      var.variables.PushScope()->SetString("outer", "1");
      var.variables.PushScope()->SetString("param", "1");
    }
    CScriptBlock::Params params = {{"name", "r"}, {"system", "var_exist"}, {"target", c.target}};
    // An empty value switches local on. The next test shows that "0" switches it off.
    if (c.local) params["local"] = "";
    var.Run(params);
    EXPECT_EQ(var.variables.GetInt("r"), c.expected) << c.description;
  }
}

TEST(VarExist, LocalZeroIsOff) {
  test::VarRunner var;
  var.variables.SetInt("g", 5);
  var.Run({{"name", "r"}, {"system", "var_exist"}, {"target", "g"}, {"local", "0"}});
  EXPECT_EQ(var.variables.GetInt("r"), 1);
}

// The outcomes follow from the cases. "a" has a variable of its own, so only that variable goes
// and a.size, a.0 and a.1 stay. "ab" has none, so its member ab.0 goes. An empty or absent name
// clears every global.
TEST(Delete, ErasesAVariableAGroupOrEverything) {
  struct Case {
    const char* name;  // null: no name parameter
    std::vector<std::string> remaining;
  };
  const Case cases[] = {
      {"a", {"a.size", "a.0", "a.1", "ab.0", "p"}},
      {"a.0", {"a", "a.size", "a.1", "ab.0", "p"}},
      {"ab", {"a", "a.size", "a.0", "a.1", "p"}},
      {"", {"p"}},
      {nullptr, {"p"}},
  };
  for (const Case& c : cases) {
    test::VarRunner var;
    for (const char* n : {"a", "a.size", "a.0", "a.1", "ab.0"}) var.variables.SetInt(n, 1);
    var.variables.PushScope()->SetString("p", "1");  // scopes are never touched
    CScriptBlock::Params params = {{"system", "delete"}};
    if (c.name) params["name"] = c.name;
    var.Run(params);
    // GetTable lists only globals, so p, which lives in a pushed scope, is looked up on its own.
    // Both lists are sorted so that the table's order does not matter.
    std::vector<std::string> remaining;
    for (const auto& entry : var.variables.GetTable()) remaining.push_back(entry.first);
    if (var.variables.Find("p")) remaining.push_back("p");
    std::sort(remaining.begin(), remaining.end());
    std::vector<std::string> expected = c.remaining;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(remaining, expected) << (c.name ? c.name : "(absent)");
  }
}

// explode leaves no variable behind that delete misses: the table ends up empty.
TEST(Delete, OfAnArrayBaseRemovesTheWholeArray) {
  test::VarRunner var;
  var.Run({{"name", "list"}, {"system", "explode"}, {"source", "x,y,z"}});
  var.Run({{"name", "list"}, {"system", "delete"}});
  EXPECT_TRUE(var.variables.GetTable().empty());
}

// array sets a.size back to 0, but the elements that explode wrote stay readable.
TEST(Array, ResetsTheLengthAndKeepsTheElements) {
  test::VarRunner var;
  var.Run({{"name", "a"}, {"system", "explode"}, {"source", "x,y,z"}});
  var.Run({{"name", "a"}, {"system", "array"}});
  EXPECT_EQ(var.variables.GetInt("a.size"), 0);
  EXPECT_EQ(var.variables.GetString("a.2"), "z");
}

// With no bounds the draw is stored unchanged. Bounds read as 0 when absent or unparsable, and
// reversed bounds are swapped. Traces: 1..6 with draw 6 gives 6 mod 6 = 0, so 1. -3..-1 with draw
// 4 gives 4 mod 3 = 1, so -2. 4..5 with draw 3 gives 3 mod 2 = 1, so 5. 0..3 with draw 7 gives 7
// mod 4 = 3. Across the whole 32-bit range the draw is added to INT32_MIN.
TEST(Random, PlacesDrawsInTheRange) {
  struct Case {
    const char* description;
    const char* min;  // null: absent
    const char* max;
    int32_t draw;
    int32_t expected;
  };
  const Case cases[] = {
      {"no bounds", nullptr, nullptr, 65535, 65535},
      {"die, low", "1", "6", 0, 1},
      {"die, high", "1", "6", 5, 6},
      {"die, wraps", "1", "6", 6, 1},
      {"single value", "4", "4", 12345, 4},
      {"negative range", "-3", "-1", 4, -2},
      {"max one below min", "5", "4", 3, 5},  // swapped: 4..5, no division by zero
      {"reversed", "6", "1", 6, 1},
      {"whole 32-bit range", "-2147483648", "2147483647", 65535, INT32_MIN + 65535},
      {"wide range", "0", "100000", 65535, 65535},
      {"only max", nullptr, "3", 7, 3},  // min reads as 0
      {"only min", "3", nullptr, 7, 3},  // 0..3
      {"unparsable bounds", "x", "y", 9, 0},
  };
  for (const Case& c : cases) {
    test::VarRunner var;
    // An empty queue yields 0. The emptiness check below is what shows that no second draw was
    // taken.
    var.draws = {c.draw};
    CScriptBlock::Params params = {{"name", "r"}, {"system", "random"}};
    if (c.min) params["min"] = c.min;
    if (c.max) params["max"] = c.max;
    var.Run(params);
    EXPECT_EQ(var.variables.GetInt("r"), c.expected) << c.description;
    EXPECT_TRUE(var.draws.empty()) << c.description << ": one draw per block";
  }
}

// Every ordered pair of bounds is tried, including the extremes where max - min overflows int32.
// The result must lie between the smaller and the larger bound.
TEST(RandomInRange, StaysInsideEveryRange) {
  const int32_t bounds[] = {INT32_MIN, INT32_MIN + 1, -65536,        -1,       0, 1, 6,
                            65535,     65536,         INT32_MAX - 1, INT32_MAX};
  for (int32_t min : bounds) {
    for (int32_t max : bounds) {
      for (int32_t draw : {0, 1, 32768, 65535}) {
        int32_t value = RandomInRange(draw, min, max);
        EXPECT_GE(value, std::min(min, max)) << min << ".." << max;
        EXPECT_LE(value, std::max(min, max)) << min << ".." << max;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
