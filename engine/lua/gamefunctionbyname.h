// Calling a function of the game's Lua by a dotted name that came from elsewhere: a
// Lua handler name that a save from elsewhere brought back, or that the player's own
// save kept with that origin (settingmarks.h).
//
// Such a name may hold anything; what it reaches is what runs. It runs only when it
// reaches a function that the game's Lua defined, found the plainest way: from the
// table of globals, every step of the name a raw lookup in a table, so that no
// metamethod ever runs. A table may have a metatable, but its __index (and every other
// metamethod) is never consulted: a name that only a metamethod would resolve is not
// found, and a step that reaches anything but a table (a userdata such as the host, a
// string with its library) ends the lookup. The end must be a Lua function, not a C
// function: every function of Lua's libraries, of pluto and of the host's API is one
// (os.execute, io.write, print, the host's methods), and so is whatever the game
// stored of them under a name of its own. The name holds at most
// kMostGameFunctionNameBytes.
//
// The call itself is CLua::CallFunction's: the host, then a table of the arguments
// unless there are none; a Lua error is caught and reported.
#pragma once

#include <cstddef>
#include <string>

#include "engine/lua/clua.h"

namespace velmora {

// As a setting's text of a save (kMostSettingTextBytes): far above any game's names.
inline constexpr size_t kMostGameFunctionNameBytes = 256;

enum class GameFunctionCall {
  kCalled,
  // The function ran and raised a Lua error: its message is in the host's lastError.
  kFailed,
  // The name reaches no function of the game's Lua: nothing ran.
  kNotAGameFunction,
};

GameFunctionCall CallGameFunctionByName(CLua& host, const std::string& name,
                                        const CLua::Arguments& arguments);

}  // namespace velmora
