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
      {"a long text compared 65,536 times", velmora::test::RepeatedTerms("long", "==", 65537),
       EvaluationWork::kBound, "0", false, 64 * kMiB},
      // Texts of one length compared in full each time: the bound ends them.
      {"equal long texts compared again and again", velmora::test::RepeatedTerms("long==long", "&&", 1000),
       EvaluationWork::kBound, "", true, 0},
      // Whether the text is a number, and which, is read once and kept.
      {"a sum of 200,000 long numbers", velmora::test::RepeatedTerms("digits", "+", 200000),
       EvaluationWork::kBound, "-200000", false, 160 * kMiB},
      {"texts of different lengths", "long==other", EvaluationWork::kBound, "0", false, 1024},
      {"a long text joined to a short one", "long+'b'", EvaluationWork::kBound, std::string(kMiB, 'a') + "b",
       false, 4 * kMiB},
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
  struct Case {
    const char* what;
    std::string expression;
  };
  const Case cases[] = {
      {"a compile of 300,000 words", velmora::test::RepeatedTerms("a", "+", 300000)},
      // Short to compile, long to run: each comparison reads a megabyte.
      {"an evaluation of 100 comparisons of long texts",
       velmora::test::RepeatedTerms("long==long", "&&", 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int asked = 0;
    EvaluationWork work(EvaluationWork::kBound, [&asked] { return ++asked == 2; });
    EXPECT_EQ(Evaluate(c.expression, work), "");
    EXPECT_TRUE(work.Stopped());
    EXPECT_FALSE(work.OverBound());
    EXPECT_EQ(asked, 2);
    // Heard at the second megabyte, within a word or a comparison of it.
    EXPECT_LE(work.Used(), 2 * EvaluationWork::kWorkBetweenStopChecks + 2 * kMiB);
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
    EXPECT_LT(work.Used(), 8192u);
  }
  // Outside any scope, each evaluation counts on a meter of its own.
  EXPECT_EQ(store.EvaluateText("f.count+1"), "5");
}

}  // namespace
}  // namespace velmora
