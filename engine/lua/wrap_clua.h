// The binding of the class CLua to Lua: the class table with its twenty methods (the
// engine's API) and the host objects that Lua code receives.
//
// The global CLua is the class table. Calling it, CLua(), makes a host object that
// serves no engine (the class is registered with a constructor without arguments);
// its methods raise a Lua error. Methods report a wrong argument through the host's
// lastError only and return nil where they have a result; the calling Lua code goes
// on. A method called on something that is not a host object raises a Lua error.
#pragma once

struct lua_State;

namespace velmora {

class CLua;

// Sets the global CLua and the metatable of host objects. Leaves the stack as it was.
void RegisterCLuaClass(lua_State* L);
// Pushes a new host object for `host`.
void PushHostObject(lua_State* L, CLua* host);

}  // namespace velmora
