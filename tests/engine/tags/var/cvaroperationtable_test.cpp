/*
 * Tests the operation table behind the var tag, and the CVarContext through which operations read
 * their parameters. A VarRunner runs one var tag against its own variables and log. The table
 * picks the operation by its exact system name, and data takes precedence over any system.
 */
#include "engine/tags/var/cvaroperationtable.h"

#include <gtest/gtest.h>

#include "tests/engine/tags/var/var_test_runner.h"

namespace velmora {
namespace {

TEST(CVarOperationTable, DataIsStoredAndWinsOverSystem) {
  test::VarRunner var;
  var.variables.SetInt("t.size", 9);
  // data stores hello and the array operation never runs, so t.size stays 9.
  var.Run({{"name", "t"}, {"data", "hello"}, {"system", "array"}});
  EXPECT_EQ(var.variables.GetString("t"), "hello");
  EXPECT_EQ(var.variables.GetInt("t.size"), 9);

  var.Run({{"data", ""}});  // no name: the variable with the empty name
  ASSERT_NE(var.variables.Find(""), nullptr);
  EXPECT_TRUE(var.variables.Find("")->IsString());
}

TEST(CVarOperationTable, UnknownOrMissingSystemDoesNothing) {
  // get_layer_info is not in this runner's table; like every other case here, it stores no
  // variable and logs nothing.
  const CScriptBlock::Params cases[] = {
      {{"name", "x"}},
      {{"name", "x"}, {"system", "Length"}},  // names are compared with case
      {{"name", "x"}, {"system", "get_layer_info"}},
      {{"name", "x"}, {"system", ""}},
  };
  for (const auto& params : cases) {
    test::VarRunner var;
    var.Run(params);
    EXPECT_TRUE(var.variables.GetTable().empty());
    EXPECT_TRUE(var.log.empty());
  }
}

TEST(CVarOperationTable, LaterEntriesJoinAndReplace) {
  test::VarRunner var;
  EXPECT_FALSE(var.table.Contains("os"));
  // A second Add under the same name replaces the first.
  var.table.Add("os",
                [](const CVarContext& context) { context.Variables().SetString(context.Name(), "linux"); });
  var.table.Add("os",
                [](const CVarContext& context) { context.Variables().SetString(context.Name(), "windows"); });
  var.Run({{"name", "x"}, {"system", "os"}});
  EXPECT_EQ(var.variables.GetString("x"), "windows");
  for (const char* basic :
       {"var_exist", "delete", "array", "random", "length", "find", "substr", "implode", "explode",
        "convert_encoding", "to_utf8", "to_sjis", "character_reference_to_utf8", "url_encode", "url_decode",
        "base64_encode", "hmac_sha1_base64", "file_crc"}) {
    EXPECT_TRUE(var.table.Contains(basic)) << basic;
  }
}

TEST(CVarContext, ReadsParametersByTheSharedRules) {
  CScriptBlock block("var", 3);
  block.params = {{"n", " -12abc"}, {"empty", ""}, {"zero", "0"}, {"one", "1"}, {"big", "99999999999"}};
  CVelmoraVariables variables;
  CVarContext context(block, variables, nullptr, nullptr);
  // Number reads like atoi: it skips leading space, stops at the first non-digit, and clamps
  // overflow to 2147483647.
  EXPECT_EQ(context.Number("n"), -12);
  EXPECT_EQ(context.Number("absent"), 0);
  EXPECT_EQ(context.Number("big"), 2147483647);
  EXPECT_TRUE(context.Has("empty"));
  EXPECT_FALSE(context.Has("absent"));
  // Switch is on for any present value other than 0, the empty one included, and off when the
  // parameter is absent.
  EXPECT_TRUE(context.Switch("empty"));
  EXPECT_TRUE(context.Switch("one"));
  EXPECT_FALSE(context.Switch("zero"));
  EXPECT_FALSE(context.Switch("absent"));
  EXPECT_EQ(context.Name(), "");
  // TextOr falls back only when the parameter is absent, not when it is empty.
  EXPECT_EQ(context.TextOr("empty", ","), "");
  EXPECT_EQ(context.TextOr("absent", ","), ",");
  // With the two null arguments given to the context, DrawRandom gives 0.
  EXPECT_EQ(context.DrawRandom(), 0);
  context.LogError("ignored without a logger");
}

}  // namespace
}  // namespace velmora
