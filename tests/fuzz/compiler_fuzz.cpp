// Any bytes as a script: the compiler must stay inside the text, end, and give jump
// targets that lie within the compiled blocks. The first byte picks the charset kind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "classes/base/clong32.h"
#include "engine/compiler/cvelmoraparser.h"
#include "tests/fuzz/reached.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t charsetKind = data[0] % 4;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  velmora::fuzz::MarkReached();
  velmora::CVelmoraParser parser;
  parser.Init(text.c_str(), charsetKind);
  parser.Parse();

  const int32_t blockCount = static_cast<int32_t>(parser.GetBlocks().size());
  for (const auto& block : parser.GetBlocks()) {
    if (block->line < 0) __builtin_trap();
    auto index = block->params.find("\vindex");
    if (index == block->params.end()) continue;
    const int32_t target = velmora::Atoi32(index->second);
    if (target < 0 || target > blockCount) __builtin_trap();
  }
  for (const auto& [label, target] : parser.GetLabels()) {
    if (target < 0 || target > blockCount) __builtin_trap();
  }
  return 0;
}
