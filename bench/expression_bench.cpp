// Expression evaluations per second, for the kinds of expressions scripts write in
// tag parameters: arithmetic on literals, conditions over variables, computed array
// names and text concatenation.
#include <benchmark/benchmark.h>

#include <string>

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

void Evaluate(benchmark::State& state, const std::string& expression) {
  velmora::CCompute& store = Store();
  for (auto _ : state) benchmark::DoNotOptimize(store.EvaluateText(expression));
  state.SetItemsProcessed(state.iterations());
}

void BM_Arithmetic(benchmark::State& state) {
  Evaluate(state, "(1+2)*3-40/5%3");
}
void BM_Condition(benchmark::State& state) {
  Evaluate(state, "i>=3 && g.flag==1 || i<0");
}
void BM_ComputedName(benchmark::State& state) {
  Evaluate(state, "score.(i*100+5)+score.(i+1)");
}
void BM_TextConcatenation(benchmark::State& state) {
  Evaluate(state, "'Hello, '+name+'! You are '+i+'.'");
}
void BM_HexAndComparison(benchmark::State& state) {
  Evaluate(state, "0x1F*2 != '62'");
}

BENCHMARK(BM_Arithmetic);
BENCHMARK(BM_Condition);
BENCHMARK(BM_ComputedName);
BENCHMARK(BM_TextConcatenation);
BENCHMARK(BM_HexAndComparison);

}  // namespace
