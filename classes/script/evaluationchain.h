// The value of a tag parameter that begins with "$": the text after the dollars is
// evaluated, and each further dollar evaluates the previous round's result as an
// expression again.
//
// The value is the one that running every round gives, without running them all.
// Within a chain a round's result depends on its text alone (an evaluation only adds
// the variables it names, each as 0, which reads as it read when absent), so a round
// that gives back its own text gives it for ever, and a result met again repeats the
// rounds since its first time: the rounds left are then counted modulo that period.
// Results are recognised by a hash, but a repetition is only believed once the text
// kept aside at the hash's match comes back byte for byte one period later; a hash
// that collides costs rounds, never a wrong value. A chain so runs each round's text
// at most about three times, and keeps at most three texts and a hash per round.
//
// All the rounds count their work on one meter (evaluationwork.h), the chain's own
// reading of the texts (hashing, comparing, keeping one aside) included, and every
// round at least kRoundCost: a chain whose text grows every round without repeating
// ends at the bound. Past the bound, or when asked to stop (the program is ending), the
// chain gives up, and its value is the empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "classes/script/ccompute.h"

namespace velmora {

class EvaluationChain {
 public:
  // Chains of up to this many rounds are simply run: repetitions are looked for only in
  // longer ones, where skipping rounds can save more than hashing costs.
  static constexpr size_t kRoundsRunPlainly = 16;
  // The work between two looks at the stop check.
  static constexpr size_t kWorkBetweenStopChecks = EvaluationWork::kWorkBetweenStopChecks;
  static constexpr size_t kRoundCost = WorkWeight::kChainRound;

  // Runs count on `work`, which the first round of a parameter counted on too.
  EvaluationChain(CCompute& store, EvaluationWork& work) : store_(store), work_(work) {}

  // What `rounds` rounds make of `text`, each evaluating the previous one's result
  // (CCompute::EvaluateText); the empty text when the chain gave up.
  std::string Run(std::string text, size_t rounds);

  // The last Run gave up on a stop request, or past the work's bound.
  bool Stopped() const { return stopped_; }
  bool OverBound() const { return overBound_; }
  // What the last Run did: the rounds it evaluated, and the bytes of their texts.
  size_t RoundsEvaluated() const { return roundsEvaluated_; }
  uint64_t BytesEvaluated() const { return bytesEvaluated_; }

 private:
  // Counts a round over `textSize` bytes; true when the chain is to give up.
  bool CountRound(size_t textSize);

  CCompute& store_;
  EvaluationWork& work_;
  bool stopped_ = false;
  bool overBound_ = false;
  size_t roundsEvaluated_ = 0;
  uint64_t bytesEvaluated_ = 0;
  // The round at which each result's hash was first met.
  std::unordered_map<uint64_t, size_t> firstRoundByHash_;
};

}  // namespace velmora
