// The acting blocks of the game's own scripts (inerttags.h), indexed by what they are:
// a save from elsewhere brings an acting block back only as a literal copy of one of
// them, and a save of a few thousand blocks is checked against megabytes of scripts.
//
// "The game's scripts" are all of them: the ones compiled already and every ".iet" file
// of the game folder (not of a save folder of its own), of the default archive and of
// every archive in the game folder, which scripts are opened from as folders. Those not
// compiled yet are compiled for the look only: their Lua does not run.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/cscriptblock.h"

namespace velmora {

class CVelmora;

class CGameBlockIndex {
 public:
  explicit CGameBlockIndex(const CVelmora& engine);

  // True when a block of the game's scripts has the block's command, or runs it as its
  // handler, with exactly its parameters: a value the game computes ("$...") matches
  // only the same text. A "file" that names a script to jump to (NamesScriptFile) is left
  // out: the recording tags add it beside a label, and the caller checks it as a
  // script's name.
  bool Holds(const CScriptBlock& block) const;

  // The names of the game's script files that the engine can open: loose ones, and
  // entries of the default archive and of the archives in the game folder.
  static std::vector<std::string> ListScriptNames();

 private:
  void Add(const CScriptBlock& block);

  std::unordered_set<std::string> keys_;
};

}  // namespace velmora
