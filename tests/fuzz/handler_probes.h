// Where a Lua handler name that a save from elsewhere brings may lead, for the slot-save
// watch: such a name comes back marked, and each call runs only a Lua function of the
// game's, found by plain lookups. The watch puts in the game's globals what no call by
// such a name may ever run, and finds afterwards whether one ran:
// - kCProbe, a C function (as every function of Lua's libraries and of the host is);
// - a name below kMetaProbe, a table whose lookups only its metatable's __index answers
//   (a C function that notes each lookup and gives back the C probe).
// Nothing of the game's ever calls them or looks into them.
#pragma once

#include <string>

#include "engine/cvelmora.h"
#include "tests/fuzz/fuzz_failure.h"

struct lua_State;

namespace velmora::fuzz {

inline const std::string kCProbe = "watch_probe.c";
inline const std::string kMetaProbe = "watch_probe.meta";

class HandlerProbes {
 public:
  // Puts the probes into `engine`'s Lua.
  explicit HandlerProbes(CVelmora& engine);

  // Before an input: nothing reached yet.
  void BeginInput() { reached_.clear(); }
  // What was reached since, "" when nothing.
  Finding Judge() const;

 private:
  static int CalledC(lua_State* state);
  static int LookedUp(lua_State* state);

  std::string reached_;
};

}  // namespace velmora::fuzz
