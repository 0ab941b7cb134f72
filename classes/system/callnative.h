// Calls into the native plug-in libraries that a game ships.
#pragma once

#include <string>

namespace velmora {

// Loads the plug-in library `module`, calls its exported C function `function` with
// `argument` and returns the text it returned, released again through the library's
// export "Delete"; the library is unloaded before returning. A name ending in ".dll"
// is tried as given and then with ".so" in place of ".dll".
//
// Scripts name the library and other tags can write files, so only a library inside
// the game folder (the configuration store's "GameDataPath", else the current folder)
// is loaded: `module` must be a relative name without ".." and must lie inside the
// folder once symbolic links are resolved.
//
// Every failure (a refused or missing library or function, a null result, a library
// without "Delete") gives the empty text.
std::string CallNative(const std::string& module, const std::string& function, const std::string& argument);

}  // namespace velmora
