/*
 * Converts between Lua stack values and engine values: numbers to 32-bit integers rounded as the
 * old build did, error values to text, parameter maps to tables, and texts or tables to script
 * blocks. LuaErrorText and LuaToInt32 push nothing; PushParameters leaves one new table on top,
 * and LuaToBlock pops every entry it pushes while walking a table.
 */
#include "engine/lua/luaconvert.h"

#include <lua.hpp>

#include <cmath>

#include "classes/string/mbstring.h"

namespace velmora {

int32_t LuaToInt32(lua_State* L, int index) {
  // The x87 store the 32-bit build used rounds in the current mode and stores the
  // "integer indefinite" value for NaN and everything out of range.
  const double rounded = std::nearbyint(static_cast<double>(lua_tonumber(L, index)));
  // Written as a negated range test so that NaN also fails, since every comparison with NaN is
  // false; for example 3e9 rounds to 3e9, fails the upper bound and gives INT32_MIN, while 2.5
  // rounds to 2 in the default mode.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

std::string LuaErrorText(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    size_t length;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
  }
  return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

void PushParameters(lua_State* L, const CScriptParams& params) {
  lua_createtable(L, 0, static_cast<int>(params.size()));
  for (const auto& [key, value] : params) {
    lua_pushlstring(L, key.data(), key.size());
    lua_pushlstring(L, value.data(), value.size());
    // lua_rawset pops the key and value, so the new table is back on top for the next pair.
    lua_rawset(L, -3);
  }
}

bool LuaToBlock(lua_State* L, int index, CScriptBlock& block) {
  block = CScriptBlock();
  // Set before any return, so a false result still leaves a cleared block with line -1.
  block.line = -1;
  const int type = lua_type(L, index);
  if (type == LUA_TSTRING) {
    size_t length;
    const char* text = lua_tolstring(L, index, &length);
    block.command.assign(text, length);
    return true;
  }
  if (type != LUA_TTABLE) return false;

  // Made absolute because the key and value pushed below shift the top, and a relative index would
  // then point at them.
  if (index < 0) index = lua_gettop(L) + index + 1;
  lua_pushnil(L);
  while (lua_next(L, index)) {
    const int keyType = lua_type(L, -2);
    const int valueType = lua_type(L, -1);
    size_t length;
    if (keyType == LUA_TNUMBER && lua_tonumber(L, -2) == 1 && valueType == LUA_TSTRING) {
      const char* text = lua_tolstring(L, -1, &length);
      block.command.assign(text, length);
    } else if (keyType == LUA_TSTRING && (valueType == LUA_TSTRING || valueType == LUA_TNUMBER)) {
      // Strings only: lua_tolstring on a number key would turn the key into a string in place and
      // break lua_next.
      const char* key = lua_tolstring(L, -2, &length);
      std::string& param = block.params[std::string(key, length)];
      if (valueType == LUA_TNUMBER) {
        // The number is rounded first, so 3.7 becomes "4" and 1e10 becomes INT32_MIN's text.
        param = ToString(LuaToInt32(L, -1));
      } else {
        const char* text = lua_tolstring(L, -1, &length);
        param.assign(text, length);
      }
    }
    // Pops only the value; the key stays for lua_next to find the following entry.
    lua_pop(L, 1);
  }
  return true;
}

}  // namespace velmora
