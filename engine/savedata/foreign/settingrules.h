// The rules by which the settings of a slot save come into the running game
// (gamestatefieldrules.h has each with its rule in words).
//
// A setting decides how the game reads and runs its own code. From a save from
// elsewhere, and from the player's own save where a block from elsewhere changed it
// (settingmarks.h), a setting is judged: taken where its rule admits it, cut to its
// bounds, or left as the game had it before the load (as the engine's start gives it
// where a block from elsewhere had set it, and for the names of scripts and message
// layers). The player's own settings come back whole.
//
// - Lua handler names: within kMostSettingTextBytes. Marked, every call finds the name
//   only among the game's own Lua functions (gamefunctionbyname.h); taken before the
//   game-wide files are read again, so that the load's onLoad is the one its save names.
// - Macro files: macro.iet or a script that a macroadd of the game's own scripts names.
//   The right-click script: rclick.iet or one that an rclick of the game's scripts names.
// - Message layer names (the current one, chgmsg's stack, the backlog's): at most
//   kMostSettingTextBytes, naming a layer that the engine's start makes, that a chgmsg,
//   backlog or backloglayer of the game's scripts names, or that the same save makes
//   (its layers in the tree, its pages and their settings); else the start's.
//   Per-layer settings (tweens, icons, glyphs) of another layer are dropped.
// - Keys: a role that had a key before the load (or, where a block from elsewhere had
//   changed it, by default) keeps one.
// - Texts and lists (faces, paths, sound ids): within kMostSettingTextBytes and
//   kMostSettingEntries; the automatic save mode 0 to 2; debugging never.
// - Flags: taken.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/savedata/foreign/settingmarks.h"

namespace velmora {

class CBackLog;
class CVelmora;
struct CGameState;
struct GameScriptNames;

class CSettingRules {
 public:
  // The settings of `state` and `backlog` (the backlog's tweens) read from a save whose
  // message layers in the tree are `attached`, against the running game `before`; those
  // that `judged` marks are judged, or every one when it is null (a save from
  // elsewhere).
  CSettingRules(const CVelmora& before, CGameState& state, CBackLog& backlog,
                const std::vector<std::string>& attached, const CSettingMarks* judged);

  // True when a judged setting names a script or a message layer that only the names of
  // the game's scripts can admit (CGameBlockIndex, which then has to search them).
  bool WantsGameScriptNames() const;
  // Applies the rules, with the names of the game's scripts when wanted.
  void Admit(const GameScriptNames* names);

  // A setting the rules changed: its field and what it now holds.
  enum class Outcome { kAsBefore, kAsAtStart, kCut };
  struct Change {
    int32_t field;
    Outcome outcome;
  };
  const std::vector<Change>& Changes() const { return changes_; }
  // Logs the changes, one line per field, under the save's name.
  void LogChanges(CVelmora& engine, const std::string& saveName) const;

  // A field not taken: the engine's start gives it.
  bool NotTaken(int32_t field) const;
  // What the game's settings carry after the load: every setting the save from
  // elsewhere brought (those of the fields `inArchive`), or the marks of the player's
  // own save.
  CSettingMarks MarksAfterLoad(const std::function<bool(int32_t)>& inArchive) const;

 private:
  bool Judged(int32_t field) const;
  bool JudgedEntry(int32_t field, const std::string& entry) const;
  // The running game set the setting itself: no block from elsewhere did.
  bool GameHadItself(int32_t field) const;
  bool GameHadItselfEntry(int32_t field, const std::string& entry) const;
  // `value`, which its rule does not admit, becomes the setting as the game had it: the
  // running game's `before`, unless a block from elsewhere set that, then the engine's
  // start's.
  template <typename Value>
  void TakeAsTheGameHadIt(int32_t field, Value& value, const Value& before, const Value& start);
  // The message layer name is one that a setting may name.
  bool AdmitsLayer(const std::string& name) const;
  // AdmitsLayer, without the names of the game's scripts.
  bool AdmitsLayerUnsearched(const std::string& name) const;
  bool AdmitsTexts(const std::vector<std::string>& texts) const;
  void Note(int32_t field, Outcome outcome);
  void AdmitLayerNames();
  void AdmitScripts();
  void AdmitPerLayer();
  void AdmitTexts();
  void AdmitKeys();
  void AdmitHandlers();
  // The layer names that the judged settings hold.
  std::vector<const std::string*> JudgedLayerNames() const;

  const CVelmora& before_;
  CGameState& state_;
  CBackLog& backlog_;
  const CSettingMarks* judged_;
  std::set<std::string> saveLayers_;
  const GameScriptNames* names_ = nullptr;
  std::vector<Change> changes_;
};

// The settings of the running game that came from elsewhere (its marks, or every one
// with `all`) and that their rules would not admit as they stand, each as its field;
// empty when all are admissible. The message layers the rules know are those the stage
// holds. For checks from outside (the slot-save watch).
std::vector<int32_t> InadmissibleSettings(CVelmora& engine, bool all);

}  // namespace velmora
