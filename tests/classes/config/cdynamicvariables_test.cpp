/*
 * Exercises the CDynamicVariables singleton as a store of named ints, bools, strings and string
 * maps: Set replaces both value and kind, and Get answers true when the name is absent or holds
 * another kind, leaving its output untouched.
 */
#include "classes/config/cdynamicvariables.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class CDynamicVariablesTest : public ::testing::Test {
 protected:
  // Releasing after each test keeps the next one from seeing this one's names.
  void TearDown() override { CDynamicVariables::ReleaseInstance(); }
  CDynamicVariables& store_ = *CDynamicVariables::GetInstance();
};

TEST_F(CDynamicVariablesTest, StoresEachKind) {
  store_.Set("ini.Width", 1024);
  store_.Set("ini.Resizable", true);
  store_.Set("GameDataPath", std::string("\\games\\demo"));
  store_.Set("ApplicationArguments", CDynamicVariables::StringMap{{"fsr", ""}});
  EXPECT_EQ(store_.GetInt("ini.Width"), 1024);
  EXPECT_TRUE(store_.GetBool("ini.Resizable"));
  EXPECT_EQ(store_.GetString("GameDataPath"), "\\games\\demo");
  CDynamicVariables::StringMap arguments;
  // False here means the name held a string map and it was copied out.
  EXPECT_FALSE(store_.Get("ApplicationArguments", arguments));
  EXPECT_EQ(arguments.count("fsr"), 1u);
}

TEST_F(CDynamicVariablesTest, AbsentNamesReadAsDefaultsAndLeaveOutputsAlone) {
  EXPECT_EQ(store_.GetInt("none"), 0);
  EXPECT_FALSE(store_.GetBool("none"));
  EXPECT_EQ(store_.GetString("none"), "");
  bool flag = true;
  std::string text = "kept";
  EXPECT_TRUE(store_.Get("none", flag));
  EXPECT_TRUE(store_.Get("none", text));
  EXPECT_TRUE(flag);
  EXPECT_EQ(text, "kept");
  // Reading did not create the name.
  EXPECT_TRUE(store_.Get("none", text));
}

TEST_F(CDynamicVariablesTest, ReadingAnotherKindReadsAsAbsent) {
  store_.Set("name", 5);
  store_.Set("name", std::string("five"));  // replaces value and kind
  EXPECT_EQ(store_.GetInt("name"), 0);
  EXPECT_FALSE(store_.GetBool("name"));
  bool flag = true;
  EXPECT_TRUE(store_.Get("name", flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(store_.GetString("name"), "five");
}

TEST_F(CDynamicVariablesTest, ReleaseStartsAfresh) {
  store_.Set("x", 1);
  CDynamicVariables::ReleaseInstance();
  // After ReleaseInstance, GetInstance hands back an empty store, so x reads as the default 0.
  EXPECT_EQ(CDynamicVariables::GetInstance()->GetInt("x"), 0);
}

}  // namespace
}  // namespace velmora
