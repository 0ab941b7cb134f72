// The costs of crossing between Lua and the engine, in time per call: a Lua loop
// calling an API method of the host on a real engine, beside the same loop calling an
// empty C function (the floor), and the engine calling a Lua function by its dotted
// name as it does for the frame handler every frame, beside Lua's own call of that
// function from C.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>

#include "bench/baseline.h"
#include "classes/config/cdynamicvariables.h"
#include "classes/gui/win32/cinput.h"
#include "engine/cvelmora.h"

namespace {

constexpr int kCallsPerLoop = 1000;

// Time per call, from the number of calls made.
void ReportPerCall(benchmark::State& state, int64_t calls) {
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(calls),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// An engine without a window or a game, enough for its Lua host.
class BenchEngine {
 public:
  BenchEngine() {
    velmora::CDynamicVariables::GetInstance()->Set("ini.DebugMode", 0);
    velmora::CInput::Create(velmora::platform::WindowHandle());
    engine = std::make_unique<velmora::CVelmora>(nullptr);
  }
  ~BenchEngine() {
    engine.reset();
    velmora::CInput::Release();
    velmora::CDynamicVariables::ReleaseInstance();
  }
  std::unique_ptr<velmora::CVelmora> engine;
};

int DoNothing(lua_State*) {
  return 0;
}

// A Lua loop of kCallsPerLoop calls of an empty C function.
velmora::bench::Work BareCLoop() {
  auto state = std::shared_ptr<lua_State>(luaL_newstate(), lua_close);
  lua_State* L = state.get();
  luaL_openlibs(L);
  lua_register(L, "nothing", DoNothing);
  luaL_dostring(L, "function loop(n) for i = 1, n do nothing(i) end end");
  return [state] {
    lua_State* L = state.get();
    lua_getglobal(L, "loop");
    lua_pushnumber(L, kCallsPerLoop);
    lua_call(L, 1, 0);
  };
}

void BM_LuaToEngine(benchmark::State& state) {
  BenchEngine bench;
  velmora::CLua& lua = *bench.engine->lua;
  lua.DoString("function loop(lua, n) for i = 1, n do lua:getScriptStatus() end end");
  lua.DoString("function loop_n(lua) loop(lua, " + std::to_string(kCallsPerLoop) + ") end");
  velmora::bench::RunBeside(
      state,
      [&] {
        if (lua.CallFunction("loop_n")) state.SkipWithError(lua.lastError.c_str());
      },
      BareCLoop());
  ReportPerCall(state, state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_LuaToEngine)->Unit(benchmark::kMicrosecond);

void BM_EngineToLua(benchmark::State& state) {
  BenchEngine bench;
  velmora::CLua& lua = *bench.engine->lua;
  lua.DoString("handlers = { frame = function(lua) end }");
  lua_State* L = lua.GetState();
  velmora::bench::RunBeside(
      state,
      [&] {
        if (lua.CallFunction("handlers.frame")) state.SkipWithError(lua.lastError.c_str());
      },
      [L] {
        lua_getglobal(L, "handlers");
        lua_getfield(L, -1, "frame");
        lua_pushnil(L);
        lua_pcall(L, 1, 0, 0);
        lua_settop(L, 0);
      });
  ReportPerCall(state, state.iterations());
}
BENCHMARK(BM_EngineToLua);

}  // namespace
