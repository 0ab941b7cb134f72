// Conversions between Lua values and the engine's values, shared by the host and its
// binding.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cscriptblock.h"

struct lua_State;

namespace velmora {

// Lua's integer conversion as on the 32-bit system the games were made for: rounds
// to the nearest integer (halves to even) and gives INT32_MIN for what does not fit.
int32_t LuaToInt32(lua_State* L, int index);

// The error value at `index` as text: strings and numbers as they are, any other value
// as "(error object is a <type> value)", never null.
std::string LuaErrorText(lua_State* L, int index);

// Pushes a new table holding every entry of `params` (key to text).
void PushParameters(lua_State* L, const CScriptParams& params);

// A block issued from Lua (line -1) made from the value at `index`: a text is the
// command; a table gives the command from its entry 1 (a text) and a parameter from
// each text key with a text value, or with a number value written in decimal. False
// for any other value.
bool LuaToBlock(lua_State* L, int index, CScriptBlock& block);

}  // namespace velmora
