// What one `var` block works with: its parameters, the variable store, the random
// source and the log. The engine builds one per block; tests build one without an
// engine.
//
// Parameter rules shared by every operation: a key in the block's map is present
// whatever its value; an absent text reads as ""; a number reads like atoi with a
// 32-bit long (absent gives 0); a switch is on when present with any value other than
// exactly "0". `name` is the destination and is never checked.
//
// The context is the one way an operation writes: SetText, SetNumber and Erase. Every
// loop whose rounds a value or a text sets counts on the meter of the WorkScope in force
// on the store (or, outside any, on one of the default bound that each run starts
// afresh); once the work has ended the operation stores nothing, and an operation that
// stores several variables counts all its work before it stores the first. A write is
// refused, storing nothing,
// - by the store's gate, closed while a block of a save from elsewhere runs
//   (CVelmoraVariables::Gate), when it would change the player's data that outlives the
//   slots; the gate remembers it for the engine to log. With the gate closed, the
//   context refuses too to erase every variable, which it remembers itself;
// - past the store's bounds (CVariables::kMostVariables, kMostBytes), remembered by the
//   store. An operation that stores several variables asks HasRoomFor all of them
//   first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "classes/script/evaluationwork.h"
#include "engine/cscriptblock.h"
#include "engine/cvelmoravariables.h"
#include "engine/tags/tagparams.h"

namespace velmora {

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
  // The store, to read.
  CVelmoraVariables& Variables() const { return variables_; }

  // Inline: most operations read a parameter or two and store one value, and these
  // lookups are much of their cost.
  bool Has(std::string_view key) const { return FindParam(block_, key) != nullptr; }
  const std::string& Text(std::string_view key) const { return TextOr(key, kEmpty); }
  // The value of a present parameter, `fallback` for an absent one.
  const std::string& TextOr(std::string_view key, const std::string& fallback) const {
    const std::string* value = FindParam(block_, key);
    return value ? *value : fallback;
  }
  int32_t Number(std::string_view key) const { return Atoi32(Text(key)); }
  bool Switch(std::string_view key) const { return ParamOn(block_, key); }
  // The destination variable: `name`, "" when absent.
  const std::string& Name() const { return Text("name"); }

  int32_t DrawRandom() const;
  // Logs a script error at level 1.
  void LogError(const std::string& message) const;

  // Each is true when the write was refused and nothing changed. An operation whose
  // work may have ended asks WorkEnded before it writes.
  bool SetText(const std::string& name, const std::string& text) const {
    return variables_.SetString(name, text);
  }
  bool SetNumber(const std::string& name, int32_t number) const { return variables_.SetInt(name, number); }
  bool Erase(const std::string& name) const;
  // False, refused as a write is, when the store's gate refuses `name`.
  bool MayWrite(const std::string& name) const { return variables_.MayWrite(name); }
  // False when `count` more variables of `bytes` bytes of names and texts would not fit
  // in the store (remembered by the store).
  bool HasRoomFor(size_t count, size_t bytes) const;

  // Counts work on the block's meter: the one in force on the store, or else this
  // context's own. False when the work is to end (its bound passed or a stop asked
  // for), then and at every later count.
  bool CountWork(uint64_t bytes) const { return Work().Count(bytes); }
  bool WorkEnded() const { return Work().Ended(); }
  // Starts this context's own meter afresh for the next run of an operation, if the
  // last one used it.
  void StartWork() const {
    if (ownWork_.Used() != 0 || ownWork_.Ended()) ownWork_.Restart();
  }

  // The gate was closed when the operation asked to erase every variable, since the
  // context was made.
  bool EraseAllRefused() const { return eraseAllRefused_; }

 private:
  EvaluationWork& Work() const {
    EvaluationWork* inForce = variables_.WorkInForce();
    return inForce ? *inForce : ownWork_;
  }

  inline static const std::string kEmpty;

  const CScriptBlock& block_;
  CVelmoraVariables& variables_;
  RandomSource random_;
  Logger logger_;
  mutable bool eraseAllRefused_ = false;
  mutable EvaluationWork ownWork_;
};

}  // namespace velmora
