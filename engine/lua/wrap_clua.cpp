/*
 * Binds the engine's API to Lua as the class CLua. A host object is a full userdata holding one
 * CLua pointer, and its metatable's __index is the class table, so a call such as obj:tag(...)
 * finds the method and gets the box as argument 1. Each method checks that box with CheckHost,
 * checks its other arguments and reports a wrong one through Reject, then runs engine work inside
 * Guarded so that a C++ exception turns into a Lua error. RegisterCLuaClass has to run before
 * PushHostObject, which looks the metatable up in the registry by kClassName.
 */
#include "engine/lua/wrap_clua.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>

#include "classes/gui/win32/cinput.h"
#include "classes/system/ctimer.h"
#include "engine/cvelmora.h"
#include "engine/lua/clua.h"
#include "engine/lua/luaconvert.h"
#include "platform/charset/charset.h"

namespace velmora {
namespace {

// Serves both as the global's name and as the registry key of the metatable that luaL_checkudata
// compares against.
const char kClassName[] = "CLua";

struct HostBox {
  CLua* host;  // null for a host object made in Lua
};

CLua& CheckHost(lua_State* L) {
  auto* box = static_cast<HostBox*>(luaL_checkudata(L, 1, kClassName));
  // luaL_checkudata has already raised an error for any other argument 1, such as a call made with
  // a dot instead of a colon; luaL_error does not return, so the dereference below only sees a
  // non-null host.
  if (!box->host) luaL_error(L, "CLua: this host object was made in Lua and serves no engine");
  return *box->host;
}

// Runs a method's body. A C++ exception is caught here and becomes a Lua error only
// after the try block is left, so that Lua's longjmp never crosses a live C++ object.
template <typename Body>
int Guarded(lua_State* L, Body body) {
  // Declared outside the try so that the text outlives the catch blocks; snprintf cuts a what()
  // text longer than 511 bytes.
  char message[512];
  try {
    return body();
  } catch (const std::exception& e) {
    std::snprintf(message, sizeof message, "%s", e.what());
  } catch (...) {
    std::snprintf(message, sizeof message, "unknown C++ exception");
  }
  // Reached only after the catch blocks end, so the exception object is already gone when
  // luaL_error jumps; the return statement is there only for the type, since luaL_error never
  // returns.
  return luaL_error(L, "%s", message);
}

// A wrong argument: the message goes to lastError, and the method returns nil.
int Reject(lua_State* L, CLua& host, const char* utf8Message, int results) {
  host.lastError = platform::Utf8ToGameText(utf8Message);
  // Pushes `results` nils, so a method with a result gives nil and one without gives nothing.
  for (int i = 0; i < results; ++i) lua_pushnil(L);
  return results;
}

bool IsString(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TSTRING;
}
bool IsNumber(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TNUMBER;
}

std::string ToText(lua_State* L, int index) {
  size_t length;
  // Callers check the type first: lua_tolstring on a number would rewrite the stack slot, which
  // matters to the table walks that pass keys to it.
  const char* text = lua_tolstring(L, index, &length);
  return std::string(text, length);
}

// The engine behind the host; null only for a host made without one (tests).
CVelmora* Engine(CLua& host) {
  return host.GetOwner();
}

void SetField(lua_State* L, const char* key, const std::string& value) {
  lua_pushlstring(L, value.data(), value.size());
  lua_setfield(L, -2, key);
}

void SetField(lua_State* L, const char* key, lua_Number value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, key);
}

void PushPosition(lua_State* L, const CCaret& position) {
  lua_createtable(L, 0, 2);
  SetField(L, "file", position.file);
  SetField(L, "index", position.index);
}

int w_include(lua_State* L) {
  CLua& host = CheckHost(L);
  if (!IsString(L, 2)) return Reject(L, host, "includeの引数が不正です", 0);
  return Guarded(L, [&] {
    // DoFile runs in the same state; a C++ exception it throws becomes a Lua error in the calling
    // script.
    host.DoFile(ToText(L, 2));
    return 0;
  });
}

int w_debug(lua_State* L) {
  CLua& host = CheckHost(L);
  if (!IsString(L, 2)) return Reject(L, host, "debugの引数が不正です", 0);
  return Guarded(L, [&] {
    if (CVelmora* engine = Engine(host)) engine->Log(0, "Lua: %s", ToText(L, 2).c_str());
    return 0;
  });
}

int w_now(lua_State* L) {
  CheckHost(L);
  // Needs the host check only: the time comes from the process-wide timer, not from the engine.
  lua_pushnumber(L, CTimer::GetInstance()->GetTime());
  return 1;
}

int w_random(lua_State* L) {
  CVelmora* engine = Engine(CheckHost(L));
  // No engine means zero results, which the caller also reads as nil.
  if (!engine) return 0;
  lua_pushnumber(L, engine->randomGenerator());
  return 1;
}

int w_tag(lua_State* L) {
  CLua& host = CheckHost(L);
  CScriptBlock block;
  if (!LuaToBlock(L, 2, block)) return Reject(L, host, "tagの引数が不正です", 0);
  // Lua builds its names from variables, as an expression does.
  block.namesChosen = true;
  return Guarded(L, [&] {
    if (CVelmora* engine = Engine(host)) engine->ProcessTag(block, false);
    return 0;
  });
}

int w_enqueueTag(lua_State* L) {
  CLua& host = CheckHost(L);
  CScriptBlock block;
  if (!LuaToBlock(L, 2, block)) return Reject(L, host, "tagの引数が不正です", 0);
  block.namesChosen = true;
  return Guarded(L, [&] {
    if (CVelmora* engine = Engine(host)) {
      // What Lua queues while a block from elsewhere runs is that save's too.
      block.foreignLoad = engine->foreignLoadInForce;
      engine->caret.queue.push_back(block);
    }
    return 0;
  });
}

int w_var(lua_State* L) {
  CLua& host = CheckHost(L);
  // One nil is pushed for a wrong argument; a missing engine below returns zero results, which Lua
  // also reads as nil.
  if (!IsString(L, 2)) return Reject(L, host, "varの引数が不正です", 1);
  CVelmora* engine = Engine(host);
  if (!engine) return 0;
  return Guarded(L, [&] {
    const std::string value = engine->EvaluateExpression(ToText(L, 2));
    lua_pushlstring(L, value.data(), value.size());
    return 1;
  });
}

int w_setTagFilter(lua_State* L) {
  CLua& host = CheckHost(L);
  // SetTagFilter gets the state and the index itself and does its own argument checking.
  host.SetTagFilter(L, 2);
  return 0;
}

int w_getScriptStatus(lua_State* L) {
  CVelmora* engine = Engine(CheckHost(L));
  if (!engine) return 0;
  lua_pushnumber(L, engine->caret.GetStatus());
  return 1;
}

int w_setScriptStatus(lua_State* L) {
  CLua& host = CheckHost(L);
  if (!IsNumber(L, 2)) return Reject(L, host, "setScriptStatusの引数が不正です", 0);
  // The status alone: SetState's side effects (handlers, saves) are not wanted here.
  if (CVelmora* engine = Engine(host)) engine->caret.SetStatus(static_cast<CCaret::STATUS>(LuaToInt32(L, 2)));
  return 0;
}

int w_getScriptStack(lua_State* L) {
  CVelmora* engine = Engine(CheckHost(L));
  if (!engine) return 0;
  // Keys run from 0: callers first, the current caret last. With two callers, keys 0 and 1 hold
  // them and key 2 the current position. Key 0 is outside Lua's array part, hence the single hash
  // slot.
  lua_createtable(L, static_cast<int>(engine->callStack.size()), 1);
  lua_Number key = 0;
  for (const CCaret& caller : engine->callStack) {
    PushPosition(L, caller);
    lua_rawseti(L, -2, static_cast<int>(key++));
  }
  PushPosition(L, engine->caret);
  lua_rawseti(L, -2, static_cast<int>(key));
  return 1;
}

int w_setScriptStack(lua_State* L) {
  CLua& host = CheckHost(L);
  if (!lua_istable(L, 2)) return Reject(L, host, "setScriptStackの引数が不正です", 0);
  CVelmora* engine = Engine(host);
  if (!engine) return 0;
  lua_pushnil(L);
  // Changes only the current caret's file and index; keys other than those two and values of the
  // wrong type are skipped, and callStack stays as it is.
  while (lua_next(L, 2)) {
    if (IsString(L, -2)) {
      const std::string key = ToText(L, -2);
      if (key == "file" && IsString(L, -1)) engine->caret.file = ToText(L, -1);
      if (key == "index" && IsNumber(L, -1)) engine->caret.index = LuaToInt32(L, -1);
    }
    lua_pop(L, 1);
  }
  return 0;
}

int w_getScriptBlock(lua_State* L) {
  CLua& host = CheckHost(L);
  if (!lua_istable(L, 2)) return Reject(L, host, "getScriptBlockの引数が不正です", 1);
  CVelmora* engine = Engine(host);
  if (!engine) return 0;
  lua_pushliteral(L, "file");
  lua_rawget(L, 2);
  lua_pushliteral(L, "index");
  lua_rawget(L, 2);
  // After the two raw gets, the file is at -2 and the index at -1; a missing index counts as 0 and
  // a missing file as an empty name.
  const int32_t index = IsNumber(L, -1) ? LuaToInt32(L, -1) : 0;
  const std::string file = IsString(L, -2) ? ToText(L, -2) : std::string();
  lua_pop(L, 2);

  const auto script = engine->scripts.find(file);
  // The unsigned cast makes a negative index huge, so a single comparison rejects it too: -1
  // becomes 4294967295, which is never below the size.
  if (script == engine->scripts.end() || static_cast<uint32_t>(index) >= script->second.size()) {
    return Reject(L, host, "getScriptBlockの引数が不正です。指定されたブロックは見つかりません", 1);
  }
  const CScriptBlock& block = *script->second[static_cast<uint32_t>(index)];
  // Gives {command, line, parameter}, where parameter is a fresh table copied from the block's
  // params.
  lua_createtable(L, 0, 3);
  SetField(L, "command", block.command);
  SetField(L, "line", block.line);
  PushParameters(L, block.params);
  lua_setfield(L, -2, "parameter");
  return 1;
}

int w_setEventHandler(lua_State* L) {
  CLua& host = CheckHost(L);
  if (!lua_istable(L, 2)) return Reject(L, host, "setEventHandlerの引数が不正です", 0);
  CVelmora* engine = Engine(host);
  if (!engine) return 0;
  lua_pushnil(L);
  while (lua_next(L, 2)) {
    // Each string-to-string pair goes to SetLuaHandler in lua_next's order; any other pair is
    // skipped without a report.
    if (IsString(L, -2) && IsString(L, -1)) engine->SetLuaHandler(ToText(L, -2), ToText(L, -1));
    lua_pop(L, 1);
  }
  return 0;
}

// isPush and its siblings: a key code in, a boolean out.
template <bool (CInput::*Query)(int32_t)>
int KeyQuery(lua_State* L, const char* wrongArgument) {
  CLua& host = CheckHost(L);
  if (!IsNumber(L, 2)) return Reject(L, host, wrongArgument, 1);
  CVelmora* engine = Engine(host);
  // Short-circuits: with no engine or no input the answer is false, not nil, and the query is not
  // called.
  lua_pushboolean(L, engine && engine->input && (engine->input->*Query)(LuaToInt32(L, 2)));
  return 1;
}

int w_isPush(lua_State* L) {
  return KeyQuery<&CInput::IsPush>(L, "isPushの引数が不正です");
}
int w_isDown(lua_State* L) {
  return KeyQuery<&CInput::IsDown>(L, "isDownの引数が不正です");
}
int w_isDownEdge(lua_State* L) {
  return KeyQuery<&CInput::IsDownEdge>(L, "isDownEdgeの引数が不正です");
}
int w_isUpEdge(lua_State* L) {
  return KeyQuery<&CInput::IsUpEdge>(L, "isUpEdgeの引数が不正です");
}
int w_isDecide(lua_State* L) {
  return KeyQuery<&CInput::IsDecide>(L, "isDecideの引数が不正です");
}

int w_getMousePoint(lua_State* L) {
  CVelmora* engine = Engine(CheckHost(L));
  // Without an engine or input, the point reported is a default-made CPoint.
  const CPoint point = engine && engine->input ? engine->input->GetMousePoint() : CPoint();
  lua_createtable(L, 0, 2);
  SetField(L, "x", point.GetX());
  SetField(L, "y", point.GetY());
  return 1;
}

int Construct(lua_State* L) {
  // __call passes the class table as argument 1; clearing the stack drops it and every argument
  // before the object is made, and that object has a null host.
  lua_settop(L, 0);
  PushHostObject(L, nullptr);
  return 1;
}

// In the order of the API's table.
const luaL_Reg kMethods[] = {
    {"include", w_include},
    {"debug", w_debug},
    {"now", w_now},
    {"random", w_random},
    {"tag", w_tag},
    {"enqueueTag", w_enqueueTag},
    {"var", w_var},
    {"setTagFilter", w_setTagFilter},
    {"getScriptStatus", w_getScriptStatus},
    {"setScriptStatus", w_setScriptStatus},
    {"getScriptStack", w_getScriptStack},
    {"setScriptStack", w_setScriptStack},
    {"getScriptBlock", w_getScriptBlock},
    {"setEventHandler", w_setEventHandler},
    {"isPush", w_isPush},
    {"isDown", w_isDown},
    {"isDownEdge", w_isDownEdge},
    {"isUpEdge", w_isUpEdge},
    {"isDecide", w_isDecide},
    {"getMousePoint", w_getMousePoint},
    {nullptr, nullptr},
};

}  // namespace

void RegisterCLuaClass(lua_State* L) {
  // luaL_register leaves the class table on top; the next steps give it a metatable whose __call
  // is Construct, which is what makes CLua() work.
  luaL_register(L, kClassName, kMethods);  // the class table, also the global CLua
  lua_newtable(L);
  lua_pushcfunction(L, Construct);
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);

  // The metatable for host objects, kept in the registry under kClassName; the pop below removes
  // it and the class table.
  luaL_newmetatable(L, kClassName);
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 2);
}

void PushHostObject(lua_State* L, CLua* host) {
  // Lua owns only the box, not the CLua it points to; the metatable has no __gc, so collecting a
  // box leaves its host untouched.
  auto* box = static_cast<HostBox*>(lua_newuserdata(L, sizeof(HostBox)));
  box->host = host;
  luaL_getmetatable(L, kClassName);
  lua_setmetatable(L, -2);
}

}  // namespace velmora
