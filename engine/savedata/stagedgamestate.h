// A slot save's game-state archive read apart from any running game: the first step of
// a load (gamestate_reader.cpp), and the check that a save the transfer downloads is
// one that a load takes whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/backlog/cbacklog.h"
#include "engine/cvelmoravariables.h"
#include "engine/savedata/foreign/settingmarks.h"
#include "engine/savedata/gamestatefields.h"

namespace velmora {

class CSerializer;
class CVelmora;

struct CStagedGameState {
  CGameState state;
  std::unique_ptr<CVelmoraVariables> variables;
  std::vector<std::string> attached;
  std::unique_ptr<CBackLog> backlog;
  // Which settings came from elsewhere, as the save says (trusted from the player's own
  // saves only).
  CSettingMarks settingMarks;
  // The game-wide and temporary variables the archive held, which a load drops.
  size_t keptElsewhere = 0;
  // The local scopes the archive held beyond its calls, which a load drops.
  size_t scopesWithoutCall = 0;
};

enum class StagedRead {
  kWhole,
  kIncomplete,    // no cursor or no variables, which every save the engine writes holds
  kPastBounds,    // more variables than the store holds
  kCallsTooDeep,  // a call stack deeper than the engine ever calls
  kDamaged,       // a field that is not whole
};

// Reads every field a load takes into `staged`. With `engine` the state starts from its
// key roles and reads texts in its charset, and the backlog takes its current message
// layer as the template of its pages; without one, the defaults. A variables image of
// more than `mostVariables` is not read, as past the bounds.
StagedRead StageGameState(CSerializer& from, CVelmora* engine, CStagedGameState& staged,
                          size_t mostVariables = CVariables::kMostVariables);

}  // namespace velmora
