// Persistence of Lua values: stands in for Pluto, the persistence library of Lua 5.1.
//
// Opens the table `pluto` into a Lua state with two functions, keeping Pluto's
// contract for what game scripts call:
//   pluto.persist(permanents, value)    -> a string
//   pluto.unpersist(permanents, string) -> the value
// When persisting, `permanents` maps values that must not be written (functions of
// the game, shared tables) to a boolean, number or text that stands for them; when
// unpersisting, it maps those stand-ins back to the values. Nil, booleans, numbers,
// strings and tables with their metatables are written; a table met twice is written
// once, so shared references and cycles come back as they were.
//
// Does not: write functions, userdata or threads (unless the permanents table names
// them; otherwise persist raises a Lua error), honour __persist metamethods, or read
// Pluto's own byte format. Unpersist never loads a chunk: its input may come from save
// data that crossed a network, so it checks every byte and raises a Lua error on
// anything it did not write. Tables may nest at most kMaxLuaPersistDepth deep.
#pragma once

struct lua_State;

namespace velmora::platform {

constexpr int kMaxLuaPersistDepth = 1000;

// Sets the global table `pluto`. Leaves the stack as it was.
void OpenLuaPersist(lua_State* L);

}  // namespace velmora::platform
