// What one `var` block works with: its parameters, the variable store, the random
// source and the log. The engine builds one per block; tests build one without an
// engine.
//
// Parameter rules shared by every operation: a key in the block's map is present
// whatever its value; an absent text reads as ""; a number reads like atoi with a
// 32-bit long (absent gives 0); a switch is on when present with any value other than
// exactly "0". `name` is the destination and is never checked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/cscriptblock.h"

namespace velmora {

class CVelmoraVariables;

class CVarContext {
 public:
  // One draw of the engine's generator: 0..65535.
  using RandomSource = std::function<int32_t()>;
  // A script error for the engine's log at the given level: the message as written
  // in the source (UTF-8), to which the log puts the script file and the block's line
  // in front.
  using Logger = std::function<void(int32_t level, const std::string& message)>;

  CVarContext(const CScriptBlock& block, CVelmoraVariables& variables, RandomSource random, Logger logger);

  const CScriptBlock& Block() const { return block_; }
  CVelmoraVariables& Variables() const { return variables_; }

  bool Has(std::string_view key) const;
  const std::string& Text(std::string_view key) const;
  // The value of a present parameter, `fallback` for an absent one.
  const std::string& TextOr(std::string_view key, const std::string& fallback) const;
  int32_t Number(std::string_view key) const;
  bool Switch(std::string_view key) const;
  // The destination variable: `name`, "" when absent.
  const std::string& Name() const { return Text("name"); }

  int32_t DrawRandom() const;
  // Logs a script error at level 1.
  void LogError(const std::string& message) const;

 private:
  const CScriptBlock& block_;
  CVelmoraVariables& variables_;
  RandomSource random_;
  Logger logger_;
};

}  // namespace velmora
