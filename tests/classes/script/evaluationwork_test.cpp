// The work of compiling and evaluating expressions, counted against one bound per
// parameter: expressions that a few bytes of a save can make cost terabytes of plain
// work, and must end at the bound or cost what they really need; a stop request is
// heard inside one compile or one evaluation.
#include "classes/script/evaluationwork.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/script/ccompute.h"
#include "classes/script/evaluationchain.h"
#include "tests/support/save_bombs.h"

namespace velmora {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

class EvaluationWorkTest : public ::testing::Test {
 protected:
  EvaluationWorkTest() { store.AddQuote('\''); }

  // The expression's value, its work counted on `work`.
  std::string Evaluate(const std::string& expression, EvaluationWork& work) {
    CCompute::WorkScope scope(store, work);
    return store.EvaluateText(expression);
  }

  CCompute store;
};

TEST_F(EvaluationWorkTest, ExpressionsThatWouldCostWithoutEndStopAtTheBoundOrCostWhatTheyNeed) {
  store.SetString("long", std::string(kMiB, 'a'));       // a text
  store.SetString("digits", std::string(kMiB, '1'));     // a number that overflows: -1
  store.SetString("other", std::string(kMiB - 1, 'a'));  // a text of another length
  struct Case {
    const char* what;
    std::string expression;
    uint64_t bound;
    std::string value;
    bool overBound;
    uint64_t mostWork;  // when within the bound
  };
  const Case cases[] = {
      // Compared in place: after the first, every comparison is of "1" or "0" with the
      // long text, which differ by their lengths alone.
      // The compile of its 131,073 words is most of its work.
      {"a long text compared 65,536 times", velmora::test::RepeatedTerms("long", "==", 65537),
       EvaluationWork::kBound, "0", false, 512 * kMiB},
      // Texts of one length compared in full each time: the bound ends them.
      {"equal long texts compared again and again",
       velmora::test::RepeatedTerms("long==long", "&&", EvaluationWork::kBound / kMiB + 16),
       EvaluationWork::kBound, "", true, 0},
      // Whether the text is a number, and which, is read once and kept: the compile of its
      // 400,000 words is most of its work.
      {"a sum of 200,000 long numbers", velmora::test::RepeatedTerms("digits", "+", 200000),
       EvaluationWork::kBound, "-200000", false, 900 * kMiB},
      {"texts of different lengths", "long==other", EvaluationWork::kBound, "0", false, 8192},
      // Read as a number once (and found none), joined, and copied out, beside a compile
      // of a few words.
      {"a long text joined to a short one", "long+'b'", EvaluationWork::kBound, std::string(kMiB, 'a') + "b",
       false, 6 * kMiB + 64 * 1024},
      // Too long for the bound: refused while its words are built.
      {"an expression of a million words", velmora::test::RepeatedTerms("a", "+", 500000), 16 * kMiB, "",
       true, 0},
      // Longer than the bound: refused before a word is built.
      {"an expression longer than the bound", velmora::test::RepeatedTerms("a", "+", 500000), 512 * 1024, "",
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EvaluationWork work(c.bound);
    EXPECT_EQ(Evaluate(c.expression, work), c.value);
    EXPECT_EQ(work.OverBound(), c.overBound);
    EXPECT_LE(work.Used(), c.overBound ? c.bound + 64 * kMiB : c.mostWork);
  }
}

TEST_F(EvaluationWorkTest, ADollarChainWhoseTextGrowsWithoutRepeatingEndsAtTheBound) {
  // Each round adds a kilobyte: the text is never the same twice.
  store.SetString("v", "v+'");
  store.SetString("w", std::string(1024, 'a') + "'+w");
  EvaluationWork work(16 * kMiB);
  EvaluationChain chain(store, work);
  EXPECT_EQ(chain.Run("v+'a'+w", 1000000), "");
  EXPECT_TRUE(chain.OverBound());
  EXPECT_TRUE(work.OverBound());
  // The rounds together: a few hundred at most, the bound being shared.
  EXPECT_LT(chain.RoundsEvaluated(), 200u);
}

TEST_F(EvaluationWorkTest, AStopIsHeardInsideOneCompileAndInsideOneEvaluation) {
  store.SetString("long", std::string(kMiB, 'a'));
  const std::string literal = "'" + std::string(8 * kMiB, 'a') + "'";
  struct Case {
    const char* what;
    std::string expression;
    // What the work may have done when the stop was heard at the second look.
    uint64_t mostWork;
  };
  const uint64_t twoLooks = 2 * EvaluationWork::kWorkBetweenStopChecks;
  const Case cases[] = {
      // Heard within the words built since, and their storage.
      {"a compile of 300,000 words", velmora::test::RepeatedTerms("a", "+", 300000), twoLooks + 4 * kMiB},
      // Short to compile, long to run: heard within a comparison of a megabyte.
      {"an evaluation of 100 comparisons of long texts",
       velmora::test::RepeatedTerms("long==long", "&&", 100), twoLooks + 2 * kMiB},
      // Looked up whole, then heard within a piece of its reading.
      {"a compile of a literal of 8 MiB", literal,
       literal.size() + twoLooks + WorkWeight::kScannedTextByte * ScannedText::kPiece},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int asked = 0;
    EvaluationWork work(EvaluationWork::kBound, [&asked] { return ++asked == 2; });
    EXPECT_EQ(Evaluate(c.expression, work), "");
    EXPECT_TRUE(work.Stopped());
    EXPECT_FALSE(work.OverBound());
    EXPECT_EQ(asked, 2);
    EXPECT_LE(work.Used(), c.mostWork);
  }
}

// The expressions a game may mean keep their room in one parameter at the weights of
// their work: half a million words of a generated expression, compiled and run, and
// five comparisons of texts at the variables' limit.
TEST_F(EvaluationWorkTest, TheGamesLargestExpressionsFitTheBound) {
  store.SetString("t", std::string(CVariables::kMaxTextSize, 't'));
  struct Case {
    const char* what;
    std::string expression;
    std::string value;
  };
  const Case cases[] = {
      {"half a million words", velmora::test::RepeatedTerms("1", "+", 250000), "250000"},
      {"five comparisons of texts at the limit", velmora::test::RepeatedTerms("t==t", "&&", 5), "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EvaluationWork work;
    EXPECT_EQ(Evaluate(c.expression, work), c.value);
    EXPECT_FALSE(work.Ended());
  }
}

TEST_F(EvaluationWorkTest, OrdinaryParametersCostLittleAndGiveTheirValues) {
  store.SetInt("f.count", 4);
  store.SetString("name", "alice");
  store.SetInt("i", 2);
  store.SetString("a.3", "x");
  struct Case {
    const char* expression;
    const char* value;
  };
  const Case cases[] = {
      {"f.count+1", "5"},
      {"name=='alice'", "1"},
      {"a.(i+1)", "x"},
      {"'s_'+name+'.png'", "s_alice.png"},
      {"(f.count*3)%5>1&&name!=''", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EvaluationWork work;
    EXPECT_EQ(Evaluate(c.expression, work), c.value);
    EXPECT_FALSE(work.Ended());
    EXPECT_LT(work.Used(), 64u * 1024);
  }
  // Outside any scope, each evaluation counts on a meter of its own.
  EXPECT_EQ(store.EvaluateText("f.count+1"), "5");
}

}  // namespace
}  // namespace velmora
