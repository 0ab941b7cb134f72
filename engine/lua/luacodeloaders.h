// Lua's own ways to run a file or load a module, as the game's Lua calls them: dofile,
// loadfile, require (the Lua and the C loaders of package.loaders) and package.loadlib.
//
// Each takes its file where Lua's library takes it (the name as given, the templates of
// package.path and package.cpath in the current folder), but opens it once, asks the
// record of what the engine's writers made (writtenfiles.h) of the file it opened, and
// reads or loads that very file: a file a writer made is passed over as a missing one
// is (a loader tries its next template; dofile and loadfile fail to open it), and its
// name is noted for the log. Everything else behaves as Lua 5.1's library does: the
// same results, error values and messages. A file that the game's Lua writes with io
// and runs with loadstring is the game's own choice and is left to it.
#pragma once

struct lua_State;

namespace velmora {

// Replaces dofile, loadfile, package.loadlib and the loaders 2 to 4 of package.loaders
// in the state, whose standard libraries are open.
void GuardLuaCodeLoaders(lua_State* L);

}  // namespace velmora
