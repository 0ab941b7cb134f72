// What each setting of the game may hold after a load from elsewhere, as the slot-save
// watch judges it itself, from the game's settings as they stood before the load and a
// table of what each may become, rather than by the engine's rules of what a save may
// bring (settingrules.h): a fault in those rules is then found, not repeated.
//
// Each setting may stay as it was before the load (each entry of a message layer's
// settings as it was for that layer), or become:
// - the automatic save mode: 0, 1 or 2;
// - a message layer name (chgmsg's stack, the layer of the backlog, the layer of each
//   per-layer setting: tweens, icons, glyphs): at most 256 bytes, naming a layer that the
//   stage holds or held before the load, the start's current layer ("") or the backlog's;
//   the layer of the backlog any name within the bound, which the game's `backloglayer`
//   in a block of the load (a handler of a tween the load replays, say) may give the
//   view's node;
//   chgmsg's stack, the sound effects automatic mode waits for and the layers hidden with
//   the message windows or the backlog: at most 256 entries, each at most 256 bytes;
// - a path of an icon or a glyph, the faces of the default text: at most 256 bytes;
// - a list of tweens, of a message layer or the backlog: at most 256 records;
// - the right-click script: rclick.iet, or one that an rclick of the game's scripts names;
// - the keys of a role: any, but a role that had a key keeps one.
// Flags may become either value. The Lua handler names, the quote characters, the macro
// files, the current message layer and the debugging are judged elsewhere.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/fuzz/fuzz_failure.h"

namespace velmora::fuzz {

class SettingChecks {
 public:
  static constexpr size_t kMostTextBytes = 256;
  static constexpr size_t kMostEntries = 256;

  // Notes the right-click scripts that the game's scripts name.
  explicit SettingChecks(const CVelmora& game);

  // Notes the game's settings as they stand before a load.
  void Note(CVelmora& engine);
  // The first setting that may not hold what it holds now, "" when none.
  Finding Judge(CVelmora& engine) const;

 private:
  bool KnownLayer(const CVelmora& engine, const std::string& name) const;

  std::set<std::string> rclickFiles_;
  // The settings before the load.
  int32_t autoSaveMode_ = 0;
  std::deque<std::string> messageLayerStack_;
  std::string backlogMessageLayer_;
  std::set<std::string> layers_;
  std::vector<std::string> syncSounds_;
  std::set<std::string> hideLayers_;
  std::set<std::string> backlogHideLayers_;
  std::map<std::string, CVelmora::CIconInfo> autoModeIcons_;
  std::map<std::string, CVelmora::CIconInfo> backlogIcons_;
  std::map<std::string, std::pair<std::string, std::string>> glyphPaths_;
  // The tweens of each message layer, by field, and of the backlog's pages, counted.
  std::map<int32_t, std::map<std::string, size_t>> tweenCounts_;
  std::vector<size_t> backlogTweenCounts_;
  std::string face_;
  std::string rubyFace_;
  std::string rclickFile_;
  std::set<int32_t> rolesWithKeys_;
};

}  // namespace velmora::fuzz
