// The pictures that one tag makes, weighed against the budget of pixels in force
// (CVelmora::PixelBudgetInForce; none for the game's own blocks), and whether the
// budget refused any of them since the tag began, so that a picture refused is told as
// such rather than as a file that is missing.
#pragma once

#include <cstdint>
#include <utility>

#include "classes/text/ctextlayer.h"
#include "engine/savedata/foreign/replaybudget.h"

namespace velmora {

class WeighedPictures {
 public:
  explicit WeighedPictures(CReplayBudget* budget)
      : budget_(budget), refusals_(budget ? budget->Refusals() : 0) {}

  // What the surface manager and the picture makers weigh by; null when nothing is
  // weighed.
  CReplayBudget* Budget() const { return budget_; }
  // Takes `bytes` of new pixels; true, taking nothing, when the budget has no room.
  bool Refuses(int64_t bytes) const { return budget_ && budget_->Take(bytes); }
  // Takes the surfaces; true, taking nothing, when the budget has no room.
  bool Refuses(const IPixelBudget::Surfaces& surfaces) const { return budget_ && budget_->Take(0, surfaces); }
  // The budget refused something since the tag began.
  bool PastBudget() const { return budget_ && budget_->Refusals() != refusals_; }

 private:
  CReplayBudget* budget_;
  int64_t refusals_;
};

// Gives a text layer a budget for the characters and lines it makes
// (CTextLayer::SetPixelBudget, their prepared copies cut to the screen of
// `screenWidth` x `screenHeight`, and what the transforms above them add to those copies
// by `copiesRefused`: CTextLayer::SetCopiesCheck) while it lives, when there is one, and
// gives it back the one it had however the tag ends.
class TextBudgetScope {
 public:
  TextBudgetScope(CTextLayer* layer, IPixelBudget* budget, int32_t screenWidth, int32_t screenHeight,
                  CTextLayer::CopiesCheck copiesRefused = {})
      : layer_(budget ? layer : nullptr),
        outer_(layer_ ? layer_->GetPixelBudget() : nullptr),
        outerWidth_(layer_ ? layer_->GetBudgetScreenWidth() : 0),
        outerHeight_(layer_ ? layer_->GetBudgetScreenHeight() : 0),
        outerCheck_(layer_ ? layer_->GetCopiesCheck() : CTextLayer::CopiesCheck()) {
    if (!layer_) return;
    layer_->SetPixelBudget(budget, screenWidth, screenHeight);
    layer_->SetCopiesCheck(std::move(copiesRefused));
  }
  ~TextBudgetScope() {
    if (!layer_) return;
    layer_->SetPixelBudget(outer_, outerWidth_, outerHeight_);
    layer_->SetCopiesCheck(std::move(outerCheck_));
  }
  TextBudgetScope(const TextBudgetScope&) = delete;
  TextBudgetScope& operator=(const TextBudgetScope&) = delete;

 private:
  CTextLayer* layer_;
  IPixelBudget* outer_;
  int32_t outerWidth_;
  int32_t outerHeight_;
  CTextLayer::CopiesCheck outerCheck_;
};

}  // namespace velmora
