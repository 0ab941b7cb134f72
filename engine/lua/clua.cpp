#include "engine/lua/clua.h"

#include <lua.hpp>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "classes/file/codefiles.h"
#include "classes/file/cvelmorapackfile.h"
#include "classes/file/writtencodenotes.h"
#include "classes/file/writtenlibrarycheck.h"
#include "classes/string/mbstring.h"
#include "engine/cscriptblock.h"
#include "engine/lua/luacodeloaders.h"
#include "engine/lua/luaconvert.h"
#include "engine/lua/wrap_clua.h"
#include "platform/charset/charset.h"
#include "platform/luapersist/lua_persist.h"
#include "platform/window/window_system.h"

// The functions run under lua_cpcall below keep only plain values and references in
// their frames: a Lua error unwinds them by longjmp, which runs no destructor.

namespace velmora {
namespace {

const char kFunctionNotFound[] = "指定されたfunctionが見つかりません";
const char kIncludeNotFound[] = "includeで対象のファイルが見つかりません";
const char kClosing[] = "終了が求められたため、Luaの処理を打ち切りました";

// Lua that never returns (a loop without end) would keep the engine inside one frame.
// Every kCoarseHookCount instructions the hook looks for a request to end the
// program; while one is pending it raises an error, and looks again at every
// instruction, so that code which catches the error cannot go on for long.
constexpr int kCoarseHookCount = 1 << 20;

void CloseRequestHook(lua_State* L, lua_Debug*) {
  if (!platform::IsCloseRequestPending()) {
    if (lua_gethookcount(L) != kCoarseHookCount)
      lua_sethook(L, CloseRequestHook, LUA_MASKCOUNT, kCoarseHookCount);
    return;
  }
  lua_sethook(L, CloseRequestHook, LUA_MASKCOUNT, 1);
  {
    // Gone before the error unwinds the hook by longjmp.
    const std::string message = platform::Utf8ToGameText(kClosing);
    lua_pushlstring(L, message.data(), message.size());
  }
  lua_error(L);
}

struct Setup {
  CLua* host;
  int hostReference;
};

int OpenState(lua_State* L) {
  auto* setup = static_cast<Setup*>(lua_touserdata(L, 1));
  luaL_openlibs(L);
  GuardLuaCodeLoaders(L);
  lua_sethook(L, CloseRequestHook, LUA_MASKCOUNT, kCoarseHookCount);
  RegisterCLuaClass(L);
  platform::OpenLuaPersist(L);
  PushHostObject(L, setup->host);
  setup->hostReference = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

struct FunctionCall {
  CLua* host;
  const std::vector<std::string>* nameParts;
  const CLua::Arguments* arguments;
  bool found;
};

// Pushes the value at the dotted global name, step by step; false when a step gives
// nil or false.
bool PushByName(lua_State* L, const std::vector<std::string>& parts) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  for (const std::string& part : parts) {
    lua_pushlstring(L, part.data(), part.size());
    lua_gettable(L, -2);
    lua_remove(L, -2);
    if (!lua_toboolean(L, -1)) return false;
  }
  return true;
}

int CallByName(lua_State* L) {
  auto* call = static_cast<FunctionCall*>(lua_touserdata(L, 1));
  if (!PushByName(L, *call->nameParts) || !lua_isfunction(L, -1)) return 0;
  call->found = true;
  call->host->PushHost(L);
  if (call->arguments->empty()) {
    lua_call(L, 1, 0);
  } else {
    PushParameters(L, *call->arguments);
    lua_call(L, 2, 0);
  }
  return 0;
}

struct FilterCall {
  CLua* host;
  int filter;
  const CScriptBlock* block;
  bool taken;
  bool called;
};

int CallFilter(lua_State* L) {
  auto* call = static_cast<FilterCall*>(lua_touserdata(L, 1));
  lua_rawgeti(L, LUA_REGISTRYINDEX, call->filter);
  const std::string& command = call->block->command;
  lua_pushlstring(L, command.data(), command.size());
  lua_gettable(L, -2);
  if (!lua_isfunction(L, -1)) return 0;
  call->host->PushHost(L);
  PushParameters(L, call->block->params);
  lua_call(L, 2, 1);
  call->taken = lua_toboolean(L, -1);
  call->called = true;
  return 0;
}

// The whole of a game file, or false when it cannot be opened; `packed` tells whether
// it came from an archive. Opened as code: a file an engine writer made is passed over,
// and where nothing else is found the name is noted for the log.
bool ReadWholeFile(const std::string& path, std::string& content, bool& packed) {
  CVelmoraPackFile file;
  file.SetPurpose(CPackFile::Purpose::kCode);
  if (file.Open(path.c_str())) {
    if (file.PassedOverWrittenFile()) NoteWrittenCodeRefused(path);
    return false;
  }
  packed = !file.GetPackPath().empty();
  const int32_t size = file.GetSize();
  content.assign(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  content.resize(file.Read(content.data(), static_cast<uint32_t>(content.size())));
  return true;
}

}  // namespace

CLua::CLua(CVelmora* owner) : owner_(owner), tagFilter_(LUA_NOREF), host_(LUA_NOREF) {
  // The C modules of the game's Lua load through the judgment of written files.
  InstallWrittenLibraryCheck();
  state_ = luaL_newstate();
  if (!state_) throw std::bad_alloc();
  Setup setup{this, LUA_NOREF};
  if (lua_cpcall(state_, OpenState, &setup) != 0) {
    const std::string error = LuaErrorText(state_, -1);
    lua_close(state_);
    throw std::runtime_error("the Lua state cannot be set up: " + error);
  }
  host_ = setup.hostReference;
}

CLua::~CLua() {
  luaL_unref(state_, LUA_REGISTRYINDEX, tagFilter_);
  tagFilter_ = LUA_NOREF;
  lua_close(state_);
}

void CLua::TakeError() {
  lastError = LuaErrorText(state_, -1);
  lua_pop(state_, 1);
}

bool CLua::RunChunk() {
  if (lua_pcall(state_, 0, 0, 0) == 0) return false;
  TakeError();
  return true;
}

bool CLua::DoString(const std::string& text) {
  if (luaL_loadstring(state_, text.c_str()) != 0) {
    TakeError();
    return true;
  }
  return RunChunk();
}

bool CLua::DoFile(const std::string& path) {
  // What the game's Lua includes is code that no writer may touch.
  LearnLuaFileName(path);
  std::string content;
  bool packed = false;
  if (!ReadWholeFile(path, content, packed)) {
    lastError = platform::Utf8ToGameText(kIncludeNotFound);
    return true;
  }
  if (packed) return DoString(content);
  // A plain file as the library's file loader takes it: a first line starting with "#"
  // is skipped, its line break kept so that line numbers stay right.
  if (!content.empty() && content[0] == '#') {
    const size_t lineEnd = content.find('\n');
    content.erase(0, lineEnd == std::string::npos ? content.size() : lineEnd);
  }
  const std::string chunkName = "@" + path;
  if (luaL_loadbuffer(state_, content.data(), content.size(), chunkName.c_str()) != 0) {
    TakeError();
    return true;
  }
  return RunChunk();
}

bool CLua::CallFunction(const std::string& name, const Arguments& arguments) {
  std::vector<std::string> parts;
  Split(name.c_str(), parts, ".");
  FunctionCall call{this, &parts, &arguments, false};
  if (lua_cpcall(state_, CallByName, &call) != 0) {
    TakeError();
    return true;
  }
  if (!call.found) {
    lastError = platform::Utf8ToGameText(kFunctionNotFound);
    return true;
  }
  return false;
}

bool CLua::CallTagFilter(const CScriptBlock& block, bool& taken) {
  static_assert(kNoReference == LUA_NOREF, "the filter's check without a call knows Lua's empty reference");
  FilterCall call{this, tagFilter_, &block, false, false};
  if (lua_cpcall(state_, CallFilter, &call) != 0) {
    TakeError();
    return true;
  }
  if (call.called) taken = call.taken;
  return false;
}

void CLua::SetTagFilter(lua_State* L, int index) {
  luaL_unref(L, LUA_REGISTRYINDEX, tagFilter_);
  tagFilter_ = LUA_NOREF;
  if (!lua_toboolean(L, index)) return;
  lua_pushvalue(L, index);
  tagFilter_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

void CLua::PushHost(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, host_);
}

}  // namespace velmora
