#include "classes/script/cvariables.h"

#include <algorithm>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

std::vector<std::string> Names(const CVariables& store) {
  std::vector<std::string> names;
  for (const auto& entry : store.GetTable()) names.push_back(entry.first);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CVariables, AbsentNamesReadAsDefaultsWithoutBeingCreated) {
  CVariables store;
  EXPECT_EQ(store.Find("x"), nullptr);
  EXPECT_EQ(store.GetInt("x"), 0);
  EXPECT_EQ(store.GetString("x"), "");
  EXPECT_TRUE(store.GetTable().empty());
}

TEST(CVariables, AssignmentCreatesAndReplaces) {
  CVariables store;
  EXPECT_FALSE(store.SetInt("x", 5));
  EXPECT_EQ(store.GetString("x"), "5");
  EXPECT_FALSE(store.SetString("x", "hello"));
  EXPECT_EQ(store.GetString("x"), "hello");
  EXPECT_EQ(store.GetInt("x"), 0);
  ASSERT_NE(store.Find("x"), nullptr);
  EXPECT_TRUE(store.Find("x")->IsString());
  // Names are case-sensitive.
  EXPECT_EQ(store.Find("X"), nullptr);
}

TEST(CVariables, GetAllAddsEveryVariableAsTextToWhatIsThere) {
  CVariables store;
  store.SetInt("n", -5);
  store.SetString("s", "text");
  std::map<std::string, std::string> all{{"kept", "1"}, {"n", "old"}};
  store.GetAll(all);
  EXPECT_EQ(all, (std::map<std::string, std::string>{{"kept", "1"}, {"n", "-5"}, {"s", "text"}}));
}

TEST(CVariables, PointersSurviveOtherAssignments) {
  CVariables store;
  store.SetInt("first", 1);
  CVariant* first = store.Find("first");
  for (int i = 0; i < 1000; ++i) store.SetInt("v" + std::to_string(i), i);
  EXPECT_EQ(store.Find("first"), first);
  EXPECT_EQ(first->ToInt(), 1);
}

// What a name found may be kept only while the layout count stays: every change that can
// free or hide a variable counts, a plain change of value does not.
TEST(CVariables, LayoutCountFollowsChangesThatMoveVariables) {
  CVariables store;
  store.SetInt("kept", 1);
  const uint64_t before = CVariables::LayoutVersion();
  store.SetInt("kept", 2);
  EXPECT_EQ(CVariables::LayoutVersion(), before);

  CVariables other;
  other.SetInt("kept", 3);
  const uint64_t beforeAssign = CVariables::LayoutVersion();
  store = other;
  EXPECT_NE(CVariables::LayoutVersion(), beforeAssign);
  EXPECT_EQ(store.Find("kept")->ToInt(), 3);

  const uint64_t beforeErase = CVariables::LayoutVersion();
  store.Erase("kept");
  EXPECT_NE(CVariables::LayoutVersion(), beforeErase);
}

TEST(CVariables, EraseRemovesAVariableOrItsGroup) {
  CVariables store;
  for (const char* name : {"a", "a.size", "a.0", "ab", "ab.0", "b"}) store.SetInt(name, 1);

  store.Erase("a");  // exists: only itself
  EXPECT_EQ(Names(store), (std::vector<std::string>{"a.0", "a.size", "ab", "ab.0", "b"}));
  store.Erase("a");  // no longer exists: the group "a."
  EXPECT_EQ(Names(store), (std::vector<std::string>{"ab", "ab.0", "b"}));
  store.Erase("nothing");
  EXPECT_EQ(Names(store), (std::vector<std::string>{"ab", "ab.0", "b"}));
  store.Erase("");
  EXPECT_TRUE(store.GetTable().empty());
}

// A store filled to its count: further variables are refused and remembered, what is
// there still changes, and an erased variable makes room again.
TEST(CVariables, AStoreHoldsAtMostItsCountOfVariables) {
  CVariables store;
  for (size_t i = 0; i < CVariables::kMostVariables; ++i)
    ASSERT_FALSE(store.SetInt("v" + std::to_string(i), 1));
  EXPECT_FALSE(store.TakeBoundReached());
  EXPECT_TRUE(store.SetInt("more", 1));
  EXPECT_TRUE(store.TakeBoundReached());
  EXPECT_TRUE(store.SetString("more", "text"));
  EXPECT_TRUE(store.TakeBoundReached());
  EXPECT_FALSE(store.TakeBoundReached());
  EXPECT_EQ(store.Find("more"), nullptr);
  EXPECT_EQ(store.GetTable().size(), CVariables::kMostVariables);
  EXPECT_FALSE(store.HasRoomFor(1, 0));
  EXPECT_TRUE(store.TakeBoundReached());
  // Variables already there take any value.
  EXPECT_FALSE(store.SetString("v0", "a longer text"));
  EXPECT_FALSE(store.SetInt("v1", 7));
  EXPECT_FALSE(store.TakeBoundReached());
  store.Erase("v0");
  EXPECT_TRUE(store.HasRoomFor(1, 0));
  EXPECT_FALSE(store.SetInt("more", 1));
}

// The bytes of names and texts are counted through every change, and a text that would
// pass the bound is refused, whether its variable is new or not.
TEST(CVariables, AStoreHoldsAtMostItsBytesOfNamesAndTexts) {
  CVariables store;
  const std::string longest(CVariables::kMaxTextSize, 'x');
  const size_t texts = CVariables::kMostBytes / longest.size();
  ASSERT_EQ(texts, 8u);
  for (size_t i = 0; i + 1 < texts; ++i) ASSERT_FALSE(store.SetString("t" + std::to_string(i), longest));
  EXPECT_EQ(store.GetSize().bytes, (texts - 1) * (longest.size() + 2));
  // One more text fits only without its name: refused, as a new variable and as a
  // number's new text.
  EXPECT_FALSE(store.SetInt("n", 1));
  EXPECT_TRUE(store.SetString("last", longest));
  EXPECT_TRUE(store.SetString("n", longest));
  EXPECT_TRUE(store.TakeBoundReached());
  EXPECT_EQ(store.GetString("n"), "1");
  // Shorter texts make room; numbers hold no text.
  EXPECT_FALSE(store.SetString("t0", "short"));
  EXPECT_FALSE(store.SetInt("t1", 5));
  EXPECT_FALSE(store.SetString("last", longest));
  const size_t text = longest.size();
  // t2 to t6, "last", "t0" and its text, "t1", "n".
  EXPECT_EQ(store.GetSize().bytes, 5 * (text + 2) + (4 + text) + (2 + 5) + 2 + 1);
  store.Erase("t");  // no such variable: the group "t."; nothing of it
  store.Erase("last");
  store.Erase("t0");
  EXPECT_EQ(store.GetSize().bytes, 5 * (text + 2) + 2 + 1);
  store.Erase("");
  EXPECT_EQ(store.GetSize().bytes, 0u);
  EXPECT_FALSE(store.TakeBoundReached());
}

}  // namespace
}  // namespace velmora
