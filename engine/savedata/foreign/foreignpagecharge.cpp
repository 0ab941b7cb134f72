/*
 * Charges the bytes of a backlog page's rendered text to the pixel budget of the load whose block
 * renders it, all within one bound shared by the view. RenderFor picks, or adds, the entry for
 * that load's media, and Take and Refuses then check the view's room and that media's pixels,
 * keeping the limit that refused. The destructor gives every byte taken back to each budget and to
 * the view.
 */
#include "engine/savedata/foreign/foreignpagecharge.h"

#include <utility>

#include "engine/cvelmora.h"
#include "engine/savedata/foreign/foreignloadwork.h"

namespace velmora {

CForeignPageCharge::CForeignPageCharge(std::shared_ptr<ForeignTextInView> view) : view_(std::move(view)) {}

CForeignPageCharge::~CForeignPageCharge() {
  // Each entry holds its media by shared pointer, so a budget lives at least until the page that
  // charged it goes.
  for (const Taken& taken : taken_) taken.media->pixels.GiveBack(taken.bytes);
  view_->held -= held_;
}

void CForeignPageCharge::RenderFor(CForeignLoadWork& load) {
  const std::shared_ptr<CForeignMedia> media = load.Media().shared_from_this();
  // Loads in a row share one media, so they share one entry here.
  for (current_ = 0; current_ < taken_.size(); ++current_)
    if (taken_[current_].media == media) return;
  taken_.push_back(Taken{media, 0});
}

bool CForeignPageCharge::Take(int64_t bytes, const Surfaces& surfaces) {
  if (current_ == kNone) return true;
  // A true answer is a refusal; a negative size or one past what the view has left is refused
  // against the view's bound.
  if (bytes < 0 || bytes > view_->bound - view_->held) {
    refusedLimit_ = view_->bound;
    return true;
  }
  Taken& taken = taken_[current_];
  CReplayBudget& pixels = taken.media->pixels;
  // The budget's Take answers true on refusal, like this method, and its limit is then kept for
  // the log.
  if (pixels.Take(bytes, surfaces)) {
    refusedLimit_ = pixels.Limit();
    return true;
  }
  // The glyph pages among the surfaces stay the load's while they live: only the text's
  // own bytes go back with the page.
  taken.bytes += bytes;
  held_ += bytes;
  view_->held += bytes;
  return false;
}

bool CForeignPageCharge::Refuses(int64_t bytes) {
  if (current_ == kNone) return true;
  if (bytes < 0 || bytes > view_->bound - view_->held) {
    refusedLimit_ = view_->bound;
    return true;
  }
  CReplayBudget& pixels = taken_[current_].media->pixels;
  // Refuses only asks and takes nothing, so neither the budget nor the view's count changes.
  if (!pixels.Refuses(bytes)) return false;
  refusedLimit_ = pixels.Limit();
  return true;
}

int64_t CForeignPageCharge::TakeRefusal() {
  // Reading the limit clears it, so each refusal is reported once; 0 means none since the last
  // read.
  return std::exchange(refusedLimit_, 0);
}

void LogPageTextPastBound(CVelmora& engine, const CScriptBlock& block, CForeignLoadWork& load,
                          int64_t limit) {
  CForeignMedia& media = load.Media();
  // The flag sits on the media, which loads in a row share, so such a row logs this once.
  if (media.backlogTextPastBoundTold) return;
  media.backlogTextPastBoundTold = true;
  // Rounds up to whole megabytes: a limit of 1,572,864 bytes is logged as 2.
  const int64_t megabytes = (limit + (1 << 20) - 1) >> 20;
  engine.Log(1,
             "%s: [%s] 外から来たセーブのバックログのページの文字と画像が合わせて%dMBを超えるため、"
             "収まらない文字を表示しません。",
             load.SaveName().c_str(), block.command.c_str(), static_cast<int>(megabytes));
}

}  // namespace velmora
