// What the layers that the blocks of one save from elsewhere made or changed make every
// frame draw (foreignloadwork.h tells which blocks are the save's), within one bound of
// area, for however late the blocks run.
//
// Each frame draws every layer of the tree: the software renderer blends each layer's
// picture into the screen, or the copy of it that a scale, a rotation, a mirroring, a
// clip or a mask needs, and prepares that copy again whenever the transform moves (a
// tween), the layer reaches over the screen's edge or a movie gives it a new picture;
// the hardware renderer fills the same pixels. The budget of pixels counts a picture
// once however many layers show it, but every layer that shows it is drawn: 50,000
// layers of the game's own 800 x 600 background made each frame take 35 s. So each layer
// is charged here by the block that makes it or changes how large it draws (a lyc, a
// movie, an animation's frame, a lyprop that scales, turns, mirrors or clips, a lytween
// of a scale or the rotation: everything below the node it changes), with the area that
// drawing gives it at its largest (keptcopies.h: through its transforms and those above
// it at the most that their tweens reach, each side cut to the screen's, and to the next
// screen's picture that a transition draws back pages into, wherever the layer stands),
// twice when drawing makes a copy of it, as it may every frame, or a movie decodes into
// it. An animation shows one frame at a time: it is charged its largest frame.
//
// A layer's charge is the most it was charged while it lives, given back when it goes
// (deleted, replaced, or the page it was on dropped by a flip; a page that a change
// splits off is a layer of its own until then); a layer shrunk keeps its charge. A block
// whose layers would pass the bound makes and changes nothing, logged once per load, and
// later blocks run, making what fits. The game's own blocks are not charged, nor the
// game's own layers that no block of the save changes.
//
// Why 32 screens: on the release build of this machine, in software on one core
// (bench/frame_area_bench.cpp), a frame of 32 plain layers of 800 x 600 takes about
// 20 ms, of 16 such layers turning for ever (each charged twice) about 30 ms: well within
// a frame of 50 ms beyond the game's own scene. An ordinary scene from elsewhere (a
// background, three characters, one scaled and turned, a page of text) is charged 2.8
// screens, under a tenth of the bound: room for ten such scenes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "classes/layer/keptcopies.h"

namespace velmora {

class CFrameArea {
 public:
  static constexpr int64_t kScreen = int64_t{800} * 600;
  static constexpr int64_t kBound = 32 * kScreen;

  explicit CFrameArea(int64_t bound = kBound) : bound_(bound) {}

  // Whether the areas (each the most that one layer's drawing takes, its holder's) would
  // pass the bound beside what the layers alive now were charged; counted as a refusal
  // when they would. Nothing is taken.
  bool Refuses(const std::vector<DrawnArea>& areas);
  // Raises each layer's charge to its area where that is more.
  void Take(const std::vector<DrawnArea>& areas);
  // Whether the layer whose holder is `holder` is charged.
  bool Charges(const std::shared_ptr<const void>& holder) const { return charged_.count(holder) != 0; }
  // What the layers alive now are charged.
  int64_t Charged();
  int64_t Bound() const { return bound_; }
  // How many blocks it turned away so far.
  int64_t Refusals() const { return refusals_; }

  // A block past the bound was logged.
  bool pastBoundTold = false;

 private:
  // What the areas add beyond the charges of their layers.
  int64_t More(const std::vector<DrawnArea>& areas) const;
  // Gives back the charges of the layers that went.
  void Forget();

  int64_t bound_;
  int64_t used_ = 0;
  int64_t refusals_ = 0;
  std::map<std::weak_ptr<const void>, int64_t, std::owner_less<>> charged_;
  // The layers that went are forgotten whenever a block would pass the bound, and
  // whenever the count doubles (and grows by kForgetAtLeast) since the last time.
  static constexpr size_t kForgetAtLeast = 64;
  size_t chargedAfterForgetting_ = 0;
};

}  // namespace velmora
