// Expression evaluations per second, for the kinds of expressions scripts write in
// tag parameters: arithmetic on literals, conditions over variables, computed array
// names and text concatenation. Each runs beside a peer doing the same job: Lua
// compiling and running the same expression from its text, with the same variables.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

#include "bench/baseline.h"
#include "classes/script/ccompute.h"

namespace {

velmora::CCompute& Store() {
  static velmora::CCompute store = [] {
    velmora::CCompute s;
    s.AddQuote('\'');
    s.SetInt("i", 3);
    s.SetInt("g.flag", 1);
    s.SetString("name", "Alice");
    for (int n = 0; n < 1000; ++n) s.SetInt("score." + std::to_string(n), n * 7);
    return s;
  }();
  return store;
}

// One Lua state with the same variables, for the whole run.
lua_State* Lua() {
  static lua_State* L = [] {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    luaL_dostring(state,
                  "i = 3 g = { flag = 1 } name = 'Alice' score = {}\n"
                  "for n = 0, 999 do score[n] = n * 7 end");
    return state;
  }();
  return L;
}

void Evaluate(benchmark::State& state, const std::string& expression, const std::string& luaExpression) {
  velmora::CCompute& store = Store();
  const std::string chunk = "return " + luaExpression;
  velmora::bench::RunBeside(
      state, [&] { benchmark::DoNotOptimize(store.EvaluateText(expression)); },
      [&chunk] {
        lua_State* L = Lua();
        if (luaL_loadstring(L, chunk.c_str()) == 0) lua_pcall(L, 0, 1, 0);
        lua_settop(L, 0);
      });
  state.SetItemsProcessed(state.iterations());
}

void BM_Arithmetic(benchmark::State& state) {
  Evaluate(state, "(1+2)*3-40/5%3", "(1+2)*3-40/5%3");
}
void BM_Condition(benchmark::State& state) {
  Evaluate(state, "i>=3 && g.flag==1 || i<0", "i>=3 and g.flag==1 or i<0");
}
void BM_ComputedName(benchmark::State& state) {
  Evaluate(state, "score.(i*100+5)+score.(i+1)", "score[i*100+5]+score[i+1]");
}
void BM_TextConcatenation(benchmark::State& state) {
  Evaluate(state, "'Hello, '+name+'! You are '+i+'.'", "'Hello, '..name..'! You are '..i..'.'");
}
void BM_HexAndComparison(benchmark::State& state) {
  Evaluate(state, "0x1F*2 != '62'", "0x1F*2 ~= tonumber('62')");
}

BENCHMARK(BM_Arithmetic);
BENCHMARK(BM_Condition);
BENCHMARK(BM_ComputedName);
BENCHMARK(BM_TextConcatenation);
BENCHMARK(BM_HexAndComparison);

}  // namespace
