#include "classes/script/evaluationchain.h"

#include <algorithm>
#include <string_view>

namespace velmora {

std::string EvaluationChain::Run(std::string text, size_t rounds) {
  stopped_ = false;
  overBound_ = false;
  roundsEvaluated_ = 0;
  bytesEvaluated_ = 0;
  CCompute::WorkScope scope(store_, work_);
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
      if (CountRound(text.size())) return std::string();
      if (text == kept) {
        // From keptAt on, results repeat every `period` rounds (or every divisor of it).
        rounds = round + (rounds - round) % period;
        track = false;
        std::string().swap(kept);
        if (round == rounds) break;
      }
    }
    if (track && !waiting) {
      if (CountRound(text.size())) return std::string();
      const auto [first, isNew] = firstRoundByHash_.emplace(std::hash<std::string_view>()(text), round);
      if (!isNew) {
        if (CountRound(text.size())) return std::string();
        kept = text;
        keptAt = round;
        period = round - first->second;
        waiting = true;
      }
    }
    std::string next = store_.EvaluateText(text);
    ++roundsEvaluated_;
    bytesEvaluated_ += text.size();
    // Comparing the result with the text reads it.
    if (CountRound(std::min(next.size(), text.size()))) return std::string();
    // Every further round would give the same text again.
    if (next == text) break;
    text = std::move(next);
  }
  return text;
}

bool EvaluationChain::CountRound(size_t textSize) {
  if (work_.Count(std::max<uint64_t>(WorkWeight::kTextByte * textSize, kRoundCost))) return false;
  stopped_ = work_.Stopped();
  overBound_ = work_.OverBound();
  return true;
}

}  // namespace velmora
