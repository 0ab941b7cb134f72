// Any bytes as an expression: the evaluator must neither crash nor hang, whatever
// the nesting, quoting or character set. The first byte picks the charset kind so
// that the multibyte rules of text literals are exercised too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "classes/script/ccompute.h"
#include "tests/fuzz/reached.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CCompute store;
  store.AddQuote('\'');
  if (size > 0) {
    store.SetCharset(data[0] % 4);
    ++data;
    --size;
  }
  store.SetInt("i", 2);
  store.SetString("s", "text");
  const std::string expression(reinterpret_cast<const char*>(data), size);
  velmora::fuzz::MarkReached();
  store.EvaluateText(expression);

  // Evaluate also runs on a raw position and must stay inside the text.
  const char* position = expression.c_str();
  store.Evaluate(&position);
  if (position < expression.c_str() || position > expression.c_str() + expression.size()) __builtin_trap();
  store.EvaluateText("");
  return 0;
}
