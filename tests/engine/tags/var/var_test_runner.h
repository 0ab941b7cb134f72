// Runs `var` blocks through the basic operation table on a store of its own, with a
// scripted random source and a captured log, so that operations are tested without
// an engine.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/cscriptblock.h"
#include "engine/cvelmoravariables.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"

namespace velmora::test {

class VarRunner {
 public:
  // Runs one block with these parameters; the log keeps "level message".
  void Run(const CScriptBlock::Params& params) {
    CScriptBlock block("var", 12);
    block.params = params;
    CVarContext context(
        block, variables,
        [this] {
          int32_t draw = draws.empty() ? 0 : draws.front();
          if (!draws.empty()) draws.pop_front();
          return draw;
        },
        [this](int32_t level, const std::string& line) {
          log.push_back(std::to_string(level) + " " + line);
        });
    table.Run(context);
  }

  CVelmoraVariables variables;
  std::deque<int32_t> draws;  // the random source's next values; 0 when used up
  std::vector<std::string> log;
  CVarOperationTable table = MakeBasicVarOperations();
};

}  // namespace velmora::test
