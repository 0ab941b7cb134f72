// Every loop of a var operation whose rounds a value or a text sets counts on the
// block's meter: once the meter passes its bound or hears a stop, the operation stores
// nothing, and the meter tells why. Each operation run as a game runs it, on a meter of
// the default bound, stores its result as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/script/evaluationwork.h"
#include "tests/engine/tags/var/var_test_runner.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

constexpr size_t kMiB = size_t{1} << 20;
// Well below what each case below does, and far above what an ordinary block does.
constexpr uint64_t kSmallBound = kMiB;

struct LoopCase {
  const char* description;
  CScriptBlock::Params params;
  // The variables the block reads, set before it runs.
  std::vector<std::pair<std::string, std::string>> variables;
  // The variable that tells whether the block stored its result: there, or, for a
  // block that erases, gone.
  const char* stored = "r";
  bool erases = false;
};

std::vector<LoopCase> LoopCases() {
  const std::string twoMiB(2 * kMiB, 'a');
  std::vector<std::pair<std::string, std::string>> group;
  for (int i = 0; i < 20000; ++i) group.emplace_back("grp." + std::to_string(i), "x");
  return {
      // A saved size of a million rounds, each joining nothing.
      {"implode", {{"system", "implode"}, {"source", "a"}, {"delimiter", ""}}, {{"a.size", "1000000"}}},
      {"explode", {{"system", "explode"}, {"source", twoMiB}}, {}, "r.size"},
      {"find", {{"system", "find"}, {"source", twoMiB}, {"string", "ab"}}, {}},
      {"substr", {{"system", "substr"}, {"source", twoMiB}, {"position", "0"}, {"length", "2097152"}}, {}},
      {"to_utf8", {{"system", "to_utf8"}, {"source", twoMiB}}, {}},
      {"to_sjis", {{"system", "to_sjis"}, {"source", twoMiB}}, {}},
      {"convert_encoding",
       {{"system", "convert_encoding"}, {"source", twoMiB}, {"from", "sjis"}, {"to", "euc"}},
       {}},
      {"character_reference_to_utf8", {{"system", "character_reference_to_utf8"}, {"source", twoMiB}}, {}},
      {"url_encode", {{"system", "url_encode"}, {"source", twoMiB}}, {}},
      {"url_decode", {{"system", "url_decode"}, {"source", twoMiB}}, {}},
      {"base64_encode", {{"system", "base64_encode"}, {"source", twoMiB}}, {}},
      {"hmac_sha1_base64",
       {{"system", "hmac_sha1_base64"}, {"key", std::string(20, 'k')}, {"message", twoMiB}},
       {}},
      // A file of 8 MiB, each byte it reads counted.
      {"file_crc", {{"system", "file_crc"}, {"file", "big.bin"}}, {}},
      // A delete by prefix looks at every variable.
      {"delete", {{"system", "delete"}, {"name", "grp"}}, group, "grp.0", true},
  };
}

enum class Ending { kNone, kBound, kStop };

// Runs the case on a fresh store, under `work` unless it is kNone (a meter of the
// operation's own then): true when the block stored (or erased) its variable.
bool RunCase(const LoopCase& c, Ending ending, EvaluationWork& work) {
  test::VarRunner var;
  for (const auto& [name, value] : c.variables) var.variables.SetString(name, value);
  CScriptBlock::Params params = c.params;
  if (!params.count("name")) params["name"] = "r";
  if (ending == Ending::kNone) {
    var.Run(params);
  } else {
    CCompute::WorkScope scope(var.variables, work);
    var.Run(params);
  }
  EXPECT_TRUE(var.log.empty()) << c.description;
  return (var.variables.Find(c.stored) != nullptr) != c.erases;
}

TEST(VarLoops, EveryLoopEndsAtTheBoundOrAStopAndStoresNothing) {
  test::TempDir dir;
  dir.Write("big.bin", std::string(8 * kMiB, 'x'));
  test::ScopedCurrentDir here(dir.path());
  for (const LoopCase& c : LoopCases()) {
    SCOPED_TRACE(c.description);
    EvaluationWork bounded(kSmallBound);
    EXPECT_FALSE(RunCase(c, Ending::kBound, bounded));
    EXPECT_TRUE(bounded.OverBound());
    EvaluationWork stopped(EvaluationWork::kBound, [] { return true; });
    EXPECT_FALSE(RunCase(c, Ending::kStop, stopped));
    EXPECT_TRUE(stopped.Stopped());
    EvaluationWork unused;
    EXPECT_TRUE(RunCase(c, Ending::kNone, unused));
  }
}

// The saved size of the attack: two thousand million rounds end at the default bound.
TEST(VarLoops, ImplodeOfTheLargestSavedSizeEndsAtTheDefaultBound) {
  test::VarRunner var;
  var.variables.SetString("a.size", "2147483647");
  var.variables.SetString("a.0", "x");
  EvaluationWork work;
  {
    CCompute::WorkScope scope(var.variables, work);
    var.Run({{"name", "r"}, {"system", "implode"}, {"source", "a"}, {"delimiter", ""}});
  }
  EXPECT_TRUE(work.OverBound());
  EXPECT_EQ(var.variables.Find("r"), nullptr);
}

// An explode counts its pieces before it stores any: one more piece than the store has
// room for, and it stores none of them; as many as fit, and it stores them all.
TEST(VarLoops, ExplodeCountsItsPiecesBeforeItStoresAny) {
  for (const bool fits : {false, true}) {
    SCOPED_TRACE(fits ? "fits" : "one too many");
    test::VarRunner var;
    // The pieces and the size: the source's commas and two more.
    const size_t commas = CVariables::kMostVariables - (fits ? 2 : 1);
    var.Run({{"name", "r"}, {"system", "explode"}, {"source", std::string(commas, ',')}});
    EXPECT_EQ(var.variables.TakeBoundReached(), !fits);
    EXPECT_EQ(var.variables.GetTable().size(), fits ? CVariables::kMostVariables : 0u);
    EXPECT_EQ(var.variables.GetInt("r.size"), fits ? static_cast<int32_t>(commas + 1) : 0);
  }
}

}  // namespace
}  // namespace velmora
