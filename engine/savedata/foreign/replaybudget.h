// The pictures of a save's page blocks and layer records, and of every block that a save
// from elsewhere brings or leaves to run later, within one budget of pixels: everything
// they make together stays within the largest picture (ISurface::MAX_BYTES) unless the
// save data sets another limit. A save is outside data: a kilobyte of records can ask
// for eight plain layers of the largest size, 8 GiB of pixels, a few page blocks for a
// gigabyte of hit area for each linked character, and a few queued blocks for pictures
// of a gigabyte each from files of a megabyte.
//
// What a block makes is what it really gets, weighed before it is made: a plain layer
// by its size; pictures, masks and animation frames by their surfaces, each once
// however many layers show it, a new one from its file's header before it is decoded
// (ISurface::SetAdmission); the copy that an edit makes of a shared picture by the
// picture's size; an MJA layer by the picture its movie opens into, which its later
// frames do not grow past; a transition's rule and a slider's pictures; the characters
// of page text by their glyph pages, each once, and their links' hit areas; and the
// copies that drawing keeps of the layers a block makes, scales, turns, clips or sets
// tweening (keptcopies.h), each holder's largest once. The budget in force while a
// block runs is CVelmora::PixelBudgetInForce.
//
// It is the one budget of the memory that a load from elsewhere's results keep: the
// buffers of the sounds its blocks play are held in it beside the pixels
// (foreignsounds.h), for as long as the sounds live, so that pictures and sounds
// together stay within the limit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "classes/graphics/ipixelbudget.h"
#include "classes/graphics/isurface.h"
#include "classes/layer/keptcopies.h"

namespace velmora {

class CScriptBlock;
class CVelmora;

class CReplayBudget : public IPixelBudget {
 public:
  explicit CReplayBudget(int64_t limit = ISurface::MAX_BYTES) : limit_(limit) {}

  // Takes `bytes` of pixels not counted before, together with those of the surfaces
  // not counted yet. True, taking nothing, when they would pass the limit. A counted
  // surface is known for as long as it lives, but not kept alive: one that went and
  // was made again is a new picture, and counts again.
  bool Take(int64_t bytes, const Surfaces& surfaces = {}) override;
  bool Refuses(int64_t bytes) override;
  // Takes what the copies need beyond the largest each holder's slot took before (a
  // copy replaces the one before it), all or none. True, taking nothing, when that
  // would pass the limit. A holder is known while it lives, as a surface is.
  bool TakeKept(const std::vector<KeptCopy>& copies);
  // Gives back `bytes` that were taken for what is gone again and is made anew when it
  // is needed (the text of a backlog page from elsewhere that left the view).
  void GiveBack(int64_t bytes) {
    if (bytes > 0) used_ = bytes < used_ ? used_ - bytes : 0;
  }
  // Holds `bytes` of memory beside the pixels (a sound's buffers) until Release gives
  // them back. True, holding nothing, when they would pass the limit; a refusal of it
  // is not one of pictures (Refusals).
  bool Hold(int64_t bytes);
  void Release(int64_t bytes) { held_ -= bytes; }
  // The bytes of pixels taken so far, less those given back, and those held beside them now.
  int64_t Used() const { return used_; }
  int64_t Held() const { return held_; }
  int64_t Limit() const { return limit_; }
  // How many takes it turned away so far.
  int64_t Refusals() const { return refusals_; }

 private:
  // What neither the pixels nor the held bytes took.
  int64_t Left() const { return limit_ - used_ - held_; }

  int64_t limit_;
  int64_t used_ = 0;
  int64_t held_ = 0;
  int64_t refusals_ = 0;
  std::set<std::weak_ptr<ISurface>, std::owner_less<>> counted_;
  // The surfaces that went are forgotten whenever the count doubles (and grows by
  // kForgetAtLeast) since the last time: the set stays within twice the surfaces alive.
  static constexpr size_t kForgetAtLeast = 64;
  size_t countedAfterForgetting_ = 0;
  // The largest copy taken for each holder's slot.
  struct HolderSlotLess {
    bool operator()(const std::pair<std::weak_ptr<const void>, int32_t>& a,
                    const std::pair<std::weak_ptr<const void>, int32_t>& b) const {
      if (std::owner_less<>()(a.first, b.first)) return true;
      if (std::owner_less<>()(b.first, a.first)) return false;
      return a.second < b.second;
    }
  };
  std::map<std::pair<std::weak_ptr<const void>, int32_t>, int64_t, HolderSlotLess> kept_;
  size_t keptAfterForgetting_ = 0;
};

// What became of a block that a load replays.
enum class Replayed {
  kWhole,
  // A page block ran without some of its characters' glyphs or hit areas, for which the
  // budget of pixels had no room: logged, and the block stays in the page, whose replay
  // leaves out the same again.
  kInPart,
  // A record's pictures would pass the budget of pixels: it made none of them, nor its
  // layer, and is logged.
  kPastBudget,
  // What a record's layers make every frame draw would pass the bound of area of its
  // load from elsewhere (framearea.h): it made and changed none of them, and the load
  // logged it once.
  kPastFrameArea,
  // Its work, a text grown too long or the budget of its save from elsewhere refused it
  // (the dispatch logged why): it did not run, and goes from the records.
  kRefused,
};

// Runs one page block of the current message layer as the engine's own tag, its
// characters weighed as they are made (CTextLayer::SetPixelBudget): what finds no room
// is left out, a character keeping its place, logged under the name of the save
// `saveName`.
Replayed ReplayPageBlock(CVelmora& engine, const CScriptBlock& block, CReplayBudget& budget,
                         const std::string& saveName);

// Runs one layer record as the engine's own tag, unless what it creates would pass the
// budget. Unless it ran whole, nothing of it stays.
Replayed ReplayWithinBudget(CVelmora& engine, const CScriptBlock& block, CReplayBudget& budget);

// Runs the engine's layer records again (CSaveData::ReplayRecords: ids in key order,
// the "lyc" records first) within the budget. A record that would pass it is dropped,
// logged under the name of the save `saveName`, and taken out of the records, so that
// the next save holds what is shown, as is one that was refused or that would pass its
// load's bound of area (logged once); a layer whose node was not made goes with all its
// records.
void ReplayLayerRecords(CVelmora& engine, CReplayBudget& budget, const std::string& saveName);

}  // namespace velmora
