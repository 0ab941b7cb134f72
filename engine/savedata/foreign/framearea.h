// What the layers that the blocks of one save from elsewhere made or changed make every
// frame draw (foreignloadwork.h tells which blocks are the save's), within one bound of
// area, for however late the blocks run.
//
// Each frame draws every layer of the tree: the software renderer blends each layer's
// picture into the screen, or the copy of it that a scale, a rotation, a mirroring, a
// clip or a mask needs, which it makes anew at every frame while tweens move the scale or
// the rotation; a movie decodes a picture at every frame; the hardware renderer fills the
// same pixels. The budget of pixels counts a picture once however many layers show it,
// but every layer that shows it is drawn: 50,000 layers of the game's own 800 x 600
// background made each frame take 35 s. So each layer is charged here by the block that
// makes it or changes how large it draws (a lyc, a movie, an animation's frame, a lyprop
// that scales, turns, mirrors or clips, a lytween of a scale or the rotation: everything
// below the node it changes), with what drawing does for it each frame at the most
// (keptcopies.h): the pixels it blends, through its transforms and those above it at the
// most that their tweens reach, each side cut to the screen's (and to the next screen's
// picture that a transition draws back pages into), wherever the layer stands; and,
// kPreparedWeight times, the pixels it prepares again at every frame. A node draws one of
// its pages, and an animation one frame at a time: each is charged its largest.
//
// A node's charge is the most it was charged while it lives, given back when it goes
// (deleted, or replaced, once no page shows it): a layer shrunk keeps its charge. A block
// whose layers would pass the bound makes and changes nothing, logged once per load, and
// later blocks run, making what fits. The game's own blocks are not charged, nor the
// game's own layers that no block of the save changes.
//
// Measured on the release build of this machine, in software on one core of a shared
// machine of 8 cores under a load of about 25 (bench/frame_area_bench.cpp): a screen of
// 800 x 600 copied or blended half transparent takes about 0.1 ms, scaled and kept 0.15
// ms, turned by a tween 5 ms, for the copy made anew, filtered, costs some 45 blended
// pixels a pixel. kPreparedWeight is 8: a turning layer of the screen's size weighs 9
// screens, and a background of 1280 x 720 zoomed by a tween (17 screens) still fits with
// the rest of its scene.
// Why 48 screens: an ordinary scene from elsewhere at 800 x 600 (a background, three
// characters of 300 x 500, one scaled and turned, a page of text) weighs 2.2 screens, at
// 1280 x 720 (a background, three characters of 480 x 800) about 4.5: the bound leaves
// room for ten of the larger. What it lets a save make takes at most 25 ms a frame here
// (five turning layers of the screen's size and three still ones; 48 layers copied,
// blended or scaled take 4 to 7 ms), far below the seconds that froze a frame, and the
// frame after the load of 50,000 layer records of the background takes 3 ms more than
// an ordinary scene's.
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
  static constexpr int64_t kBound = 48 * kScreen;
  // What a pixel prepared again at every frame weighs beside the one blended.
  static constexpr int64_t kPreparedWeight = 8;

  // What a layer's drawing weighs each frame.
  static int64_t ChargeOf(const DrawnArea& area) { return area.blended + kPreparedWeight * area.prepared; }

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
