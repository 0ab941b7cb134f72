// The engine's Lua host: one Lua 5.1 state for the whole run.
//
// The state has every standard library, the class CLua (the engine's API, bound in
// wrap_clua) and the table pluto. Lua code never finds the host in a global: every
// call the engine makes into Lua passes the host as the first argument, and Lua calls
// the API as methods on it (lua:tag{...}).
//
// Host operations never raise: Lua errors of what they run are caught and reported
// as a true result with the message in lastError. Game scripts are trusted code that
// ships with the game, so the state keeps os.execute, io.popen and the loaders; but no
// file the engine's writers made is run as code, by include or by Lua's own loaders
// (luacodeloaders.h).
#pragma once

#include <string>

#include "classes/script/cscriptparams.h"

struct lua_State;

namespace velmora {

class CScriptBlock;
class CVelmora;

class CLua {
 public:
  using Arguments = CScriptParams;

  // `owner` may be null: the API methods that reach the engine then do nothing.
  explicit CLua(CVelmora* owner);
  virtual ~CLua();
  CLua(const CLua&) = delete;
  CLua& operator=(const CLua&) = delete;

  // Loads the text as a chunk named by itself (up to its first zero byte) and runs it.
  bool DoString(const std::string& text);
  // Runs a Lua file: the plain file as named, or, only when that cannot be opened, the
  // file or archive entry of that name through the pack archives; never a file an
  // engine writer made (it counts as missing).
  bool DoFile(const std::string& path);
  // Calls the function at a dotted global name with the host and, unless `arguments`
  // is empty, a table of them. "指定されたfunctionが見つかりません" when a step of the
  // name gives nil or false or the end is not a function.
  bool CallFunction(const std::string& name, const Arguments& arguments);
  bool CallFunction(const std::string& name) { return CallFunction(name, Arguments()); }
  // Calls the tag filter's function for the block's command, if there is one, with the
  // host and a copy of the parameters; `taken` := its result as a condition. Asked for
  // every block a script runs: without a filter, it costs no call.
  bool TagFilter(const CScriptBlock& block, bool& taken) {
    return tagFilter_ != kNoReference && CallTagFilter(block, taken);
  }

  // The value at `index` of the thread `L` becomes the tag filter; nil or false
  // switch it off.
  void SetTagFilter(lua_State* L, int index);
  // Pushes the host object that Lua code receives onto the thread `L` of this state.
  void PushHost(lua_State* L);

  lua_State* GetState() const { return state_; }
  CVelmora* GetOwner() const { return owner_; }

  // The message of the last failure; read it after an operation reported one.
  std::string lastError;

 private:
  // Lua's LUA_NOREF: a registry reference to nothing.
  static constexpr int kNoReference = -2;

  bool CallTagFilter(const CScriptBlock& block, bool& taken);
  // Takes the error value on top of the stack into lastError and pops it.
  void TakeError();
  // Runs the loaded chunk on top of the stack with no arguments; true on failure.
  bool RunChunk();

  lua_State* state_ = nullptr;
  CVelmora* owner_;
  int tagFilter_;  // registry reference; LUA_NOREF for none
  int host_;       // registry reference to the host object
};

}  // namespace velmora
