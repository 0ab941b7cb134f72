// The game's own Lua of the slot-save watch's game: one helper that deletes the file a
// variable names (kChosenDelete), through the game's `file` tag, as a game's Lua gives
// such a delete. Nothing of the game's calls it; a Lua handler name of a save, which
// comes back where it names a function of the game's, may.
//
// The watch keeps `file` the unknown tag, so that a `file` block that a save brings
// tells in the log that it ran. The helper's own block is the game's: while the helper
// runs, and only then, `file` is the engine's own tag, whose rules for a name the
// game's Lua gave are what a save may meet there.
#pragma once

#include "engine/cvelmora.h"

struct lua_State;

namespace velmora::fuzz {

class GamesLuaHelper {
 public:
  // Defines the helper in `engine`'s Lua, whose tag table keeps `file` as it is but
  // while the helper runs.
  explicit GamesLuaHelper(CVelmora& engine);
  // The helper could not be defined.
  bool failed() const { return failed_; }

 private:
  static int WithTheGamesFileTag(lua_State* state);

  bool failed_ = false;
};

}  // namespace velmora::fuzz
