// The acting blocks of the game's own scripts (inerttags.h), indexed by what they are:
// a save from elsewhere brings an acting block back only as a literal copy of one of
// them, and a save of a few thousand blocks is checked against megabytes of scripts.
//
// "The game's scripts" are all of them: the ones compiled already and every ".iet" file
// of the game folder (not of a save folder of its own), of the default archive and of
// every archive in the game folder, which scripts are opened from as folders. Those not
// compiled yet are compiled for the look only: their Lua does not run.
//
// The same look gathers the names that the game's scripts give, as written, to what a
// setting of a save names (settingrules.h): the macro files they add, the right-click
// scripts they set and the message layers they make.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/cscriptblock.h"

namespace velmora {

class CVelmora;

// Values the game's own scripts write literally (not computed with "$").
struct GameScriptNames {
  // `macroadd file=`.
  std::set<std::string> macroFiles;
  // `rclick file=`.
  std::set<std::string> rclickFiles;
  // `chgmsg id=`, `backlog messagelayer=`, `backloglayer id=`.
  std::set<std::string> messageLayers;
};

class CGameBlockIndex {
 public:
  // Looks for the `asked` blocks in the game's scripts: only the blocks of the game with
  // an asked block's command (or handler) are compared, so that a few thousand asked
  // blocks cost little more than compiling the scripts.
  // With `withNames`, the scripts are searched for Names() too, whether or not any block
  // is asked for.
  CGameBlockIndex(const CVelmora& engine, const std::vector<const CScriptBlock*>& asked,
                  bool withNames = false);

  // True when a block of the game's scripts has the asked block's command, or runs it
  // as its handler, with exactly its parameters: a value the game computes ("$...")
  // matches only the same text. A "file" that names a script (NamesScriptFile) is left
  // out: the recording tags add it beside a label, and the caller checks it as a
  // script's name. An unasked block is held by nothing.
  bool Holds(const CScriptBlock& block) const;

  // The names of the game's script files that the engine can open: loose ones, and
  // entries of the default archive and of the archives in the game folder.
  static std::vector<std::string> ListScriptNames();

  // What the search found, when it was asked to gather names; null otherwise.
  const GameScriptNames* Names() const { return withNames_ ? &names_ : nullptr; }

 private:
  void Look(const CScriptBlock& block);
  void Gather(const std::string& command, const CScriptBlock& block);
  void LookAs(const std::string& command, const CScriptBlock& block);

  // Per asked block (by its key): whether the game holds it.
  std::unordered_map<std::string, bool> asked_;
  // The commands of the asked blocks: only game blocks that run one are compared.
  std::vector<std::string> commands_;
  // The hashes of their keys, which most game blocks with an asked command miss.
  std::unordered_set<size_t> askedHashes_;
  std::string key_;
  bool withNames_ = false;
  GameScriptNames names_;
};

}  // namespace velmora
