#include "classes/script/evaluationchain.h"

#include <algorithm>
#include <string_view>

namespace velmora {

std::string EvaluationChain::Run(std::string text, size_t rounds) {
  stopped_ = false;
  roundsEvaluated_ = 0;
  bytesEvaluated_ = 0;
  bool track = rounds > kRoundsRunPlainly;
  if (track) firstRoundByHash_.clear();
  // The text of round `keptAt`, whose hash was met before, `period` rounds earlier: the
  // repetition it promises holds when the text comes back at round keptAt + period.
  std::string kept;
  bool waiting = false;
  size_t keptAt = 0;
  size_t period = 0;
  for (size_t round = 0; round < rounds; ++round) {
    if (waiting && round == keptAt + period) {
      waiting = false;
      if (text == kept) {
        // From keptAt on, results repeat every `period` rounds (or every divisor of it).
        rounds = round + (rounds - round) % period;
        track = false;
        std::string().swap(kept);
        if (round == rounds) break;
      }
    }
    if (track && !waiting) {
      const auto [first, isNew] = firstRoundByHash_.emplace(std::hash<std::string_view>()(text), round);
      if (!isNew) {
        kept = text;
        keptAt = round;
        period = round - first->second;
        waiting = true;
      }
    }
    std::string next = store_.EvaluateText(text);
    if (CountRound(text.size())) return std::string();
    // Every further round would give the same text again.
    if (next == text) break;
    text = std::move(next);
  }
  return text;
}

bool EvaluationChain::CountRound(size_t textSize) {
  ++roundsEvaluated_;
  bytesEvaluated_ += textSize;
  workSinceStopCheck_ += std::max(textSize, kRoundCost);
  if (workSinceStopCheck_ < kWorkBetweenStopChecks) return false;
  workSinceStopCheck_ = 0;
  stopped_ = stopRequested_ && stopRequested_();
  return stopped_;
}

}  // namespace velmora
