#include "classes/script/evaluationchain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Names long enough that a round costs something (longer than the texts whose
// programs the store keeps), each variable naming the next one.
std::string LongName(const std::string& head) {
  return head + std::string(4200, 'z');
}

// A chain of variables: a tail that leads into a cycle. Round r of the chain that
// starts at the first name is texts[r] while r is below texts.size(); from then on it
// repeats the cycle, which starts at texts[cycleStart].
struct Chain {
  std::vector<std::string> texts;
  size_t cycleStart = 0;

  std::string After(size_t rounds) const {
    if (rounds < texts.size()) return texts[rounds];
    const size_t period = texts.size() - cycleStart;
    return texts[cycleStart + (rounds - cycleStart) % period];
  }
  size_t TotalBytes() const {
    size_t bytes = 0;
    for (const std::string& text : texts) bytes += text.size();
    return bytes;
  }
};

class EvaluationChainTest : public ::testing::Test {
 protected:
  EvaluationChainTest() { store.AddQuote('\''); }

  Chain MakeChain(const std::string& label, size_t tail, size_t cycle) {
    Chain chain;
    for (size_t i = 0; i < tail + cycle; ++i)
      chain.texts.push_back(LongName(label + (i < tail ? "t" : "c") + std::to_string(i)));
    chain.cycleStart = tail;
    for (size_t i = 0; i < chain.texts.size(); ++i) {
      const size_t next = i + 1 < chain.texts.size() ? i + 1 : tail;
      store.SetString(chain.texts[i], chain.texts[next]);
    }
    return chain;
  }

  // What running every round gives.
  std::string Naive(std::string text, size_t rounds) {
    for (size_t i = 0; i < rounds; ++i) text = store.EvaluateText(text);
    return text;
  }

  // Each run of the chain counts on a meter of its own, as each parameter does.
  std::string RunChain(const std::string& text, size_t rounds) {
    work.Restart();
    return chain.Run(text, rounds);
  }

  CCompute store;
  EvaluationWork work;
  EvaluationChain chain{store, work};
};

TEST_F(EvaluationChainTest, ResultsAreThoseOfEveryRoundRunWithoutRunningThemAll) {
  struct Case {
    const char* what;
    size_t tail;
    size_t cycle;
  };
  const Case cases[] = {
      {"a fixed point", 0, 1},
      {"a fixed point after a tail", 2, 1},
      {"a cycle of two", 0, 2},
      {"a cycle of two after a tail", 1, 2},
      {"a cycle of three after a tail", 2, 3},
      {"a tail longer than the rounds run plainly, into a cycle of three", 20, 3},
      {"a tail longer than the rounds run plainly, into a fixed point", 20, 1},
  };
  for (const Case& c : cases) {
    const Chain expected = MakeChain("case" + std::to_string(&c - cases), c.tail, c.cycle);
    // Below, at and above the cycle's start, run plainly and looked through for
    // repetitions.
    for (size_t rounds = 0; rounds <= expected.texts.size() + 2 * c.cycle + 20; ++rounds) {
      SCOPED_TRACE(std::string(c.what) + ", rounds " + std::to_string(rounds));
      const std::string result = RunChain(expected.texts[0], rounds);
      EXPECT_EQ(result, Naive(expected.texts[0], rounds));
      EXPECT_EQ(result, expected.After(rounds));
    }
    // Run one by one, these rounds would evaluate gigabytes. Each text of the tail is
    // evaluated once and each of the cycle at most three times: the first time round,
    // once more to confirm the repetition, and on the way to the round asked for.
    for (size_t rounds = 1000000; rounds < 1000000 + 2 * c.cycle; ++rounds) {
      SCOPED_TRACE(std::string(c.what) + ", rounds " + std::to_string(rounds));
      EXPECT_EQ(RunChain(expected.texts[0], rounds), expected.After(rounds));
      EXPECT_LE(chain.RoundsEvaluated(), c.tail + 3 * c.cycle);
      EXPECT_LE(chain.BytesEvaluated(), 3 * expected.TotalBytes());
    }
  }
}

TEST_F(EvaluationChainTest, ValuesThatAreNoChainOfNames) {
  store.SetString("v", "v+'");
  store.SetString("w", "a'+w");
  struct Case {
    const char* text;
    size_t rounds;
    std::string result;
    size_t evaluated;
  };
  const Case cases[] = {
      {"1+2", 1000000, "3", 2},
      {"absent", 1000000, "0", 2},  // the name is made, as 0
      {"'a' 'b'", 1000000, "", 2},  // no expression
      {"''", 1000000, "", 2},
      // Grows by a byte each round: never the same text twice.
      {"v+'a'+w", 40, "v+'" + std::string(41, 'a') + "'+w", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RunChain(c.text, c.rounds), c.result);
    EXPECT_EQ(chain.RoundsEvaluated(), c.evaluated);
  }
}

TEST_F(EvaluationChainTest, AStopRequestEndsAChainThatNeverRepeats) {
  // Each round adds a kilobyte: the stop check is asked once a megabyte was evaluated.
  store.SetString("v", "v+'");
  store.SetString("w", std::string(1024, 'a') + "'+w");
  int asked = 0;
  EvaluationWork stoppableWork(EvaluationWork::kBound, [&asked] { return ++asked == 2; });
  EvaluationChain stoppable(store, stoppableWork);
  EXPECT_EQ(stoppable.Run("v+'a'+w", 1000000), "");
  EXPECT_TRUE(stoppable.Stopped());
  EXPECT_EQ(asked, 2);
  EXPECT_LT(stoppable.BytesEvaluated(), 2 * EvaluationChain::kWorkBetweenStopChecks + 64 * 1024);

  // Not asked for a chain of a few short rounds.
  store.SetString("w", "a'+w");
  stoppableWork.Restart();
  EXPECT_EQ(stoppable.Run("v+'a'+w", 3), "v+'aaaa'+w");
  EXPECT_FALSE(stoppable.Stopped());
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace velmora
