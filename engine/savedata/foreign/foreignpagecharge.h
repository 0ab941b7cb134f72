// The text that the backlog's views render again of blocks from elsewhere
// (foreignloadwork.h tells whose a block is), whoever opens the view: a block of a save,
// the game's own backlog screen, or a view of the player's own save that kept such pages,
// whose marked blocks are a load of their own each time it loads and are charged again.
//
// It counts as printed text does (replaybudget.h): each block from elsewhere renders with
// its load's budget of pixels weighing the glyph pages it shows, its links' hit areas and
// what its text keeps (textkeeps.h); and the pages from elsewhere that the views show at
// once hold together no more than the bound of the view, kViewBound. What finds no room
// is not made, as a print past the budget: the page shows what fits or nothing, and the
// first such block of a load is logged. A page holds what its text took while it is shown
// and gives it back when it leaves the view, so that a player may read the backlog up and
// down for as long as the game runs; the glyph pages stay the load's for as long as they
// live, as printed text's do. The game's own blocks are not weighed.
//
// Why kViewBound is 32 MiB: it bounds what the views make as pages come into view and
// draw every frame. Text of a size of 12 weighs some 2.6 KB a character: 64 MiB of it,
// 25,700 characters, took 50 ms to make and 6 to 11 ms a frame to draw and scroll in
// software (release build, one core, bench/backlog_view_bench.cpp), at the edge of the
// 50 ms a frame may take beyond the game's own; half of it leaves room for a slower
// machine. An ordinary backlog screen from elsewhere (seven pages of three lines in a
// size of 24 on a screen of 800 x 600) holds 1.8 MB, a twentieth of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "classes/graphics/ipixelbudget.h"

namespace velmora {

class CForeignLoadWork;
class CForeignMedia;
class CScriptBlock;
class CVelmora;

// What the pages from elsewhere that one backlog's views show hold together.
struct ForeignTextInView {
  static constexpr int64_t kViewBound = int64_t{32} << 20;

  explicit ForeignTextInView(int64_t bound = kViewBound) : bound(bound) {}

  int64_t bound;
  int64_t held = 0;
};

// What one page that a view shows holds of the view's bound and of the budgets of the
// loads whose blocks it renders, given back when it goes. The layer that renders the
// page weighs its text by it (CTextLayer::SetPixelBudget) while a block from elsewhere
// renders.
class CForeignPageCharge : public IPixelBudget {
 public:
  explicit CForeignPageCharge(std::shared_ptr<ForeignTextInView> view);
  ~CForeignPageCharge() override;
  CForeignPageCharge(const CForeignPageCharge&) = delete;
  CForeignPageCharge& operator=(const CForeignPageCharge&) = delete;

  // The blocks of `load` render next.
  void RenderFor(CForeignLoadWork& load);
  bool Take(int64_t bytes, const Surfaces& surfaces) override;
  bool Refuses(int64_t bytes) override;
  // The bytes the page holds of the view's bound.
  int64_t Held() const { return held_; }
  // The limit in bytes of the bound or budget that refused something since the last
  // call, and forgets it; 0 when nothing was refused.
  int64_t TakeRefusal();

 private:
  struct Taken {
    std::shared_ptr<CForeignMedia> media;
    int64_t bytes = 0;
  };

  std::shared_ptr<ForeignTextInView> view_;
  std::vector<Taken> taken_;
  // The load whose blocks render now: its entry of taken_, or none.
  size_t current_ = kNone;
  static constexpr size_t kNone = ~size_t{0};
  int64_t held_ = 0;
  int64_t refusedLimit_ = 0;
};

// Tells, once per load, that the text `block` of `load` renders in the backlog passed
// the bound or budget of `limit` bytes.
void LogPageTextPastBound(CVelmora& engine, const CScriptBlock& block, CForeignLoadWork& load, int64_t limit);

}  // namespace velmora
