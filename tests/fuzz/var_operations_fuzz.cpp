// Any bytes as the parameters of `var` blocks: the text operations must neither
// crash, hang nor read past their input, whatever the escapes, references, percent
// signs or character sets. The input is cut at NUL bytes into values for `source`,
// `string`/`delimiter`, `escape`, `position`, `length`, `from` and `to`; every
// operation that reads no file then runs on them, once as the game's own block on the
// array "arr", and once as a block of a save from elsewhere on a name the input gives.
// Each run must leave the store within its bounds, and the block of a save from
// elsewhere must leave the player's data (the "g." and "s." variables) as it was.
//
// Each run counts on a meter of its own, as a block's operation does: of the engine's
// bound, but for implode, whose rounds the save from elsewhere sets (it holds the size
// of the array the input names as its source) and which a bound of its own ends sooner,
// so that an input stays cheap. Every run ends once its work passes the bound, however
// many rounds a saved size asks for: a run that goes on ends the input, naming the
// operation, once the input has taken kProcessorTime. An explode stores all its pieces,
// with their count, or nothing, also where the store has no room for them all.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classes/script/evaluationwork.h"
#include "engine/cvelmoravariables.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/input_processor_time.h"
#include "tests/fuzz/input_watchdog.h"
#include "tests/fuzz/reached.h"

namespace {

using velmora::CVelmoraVariables;
using velmora::fuzz::Finding;
using velmora::fuzz::Found;

constexpr const char* kTarget = "var_operations_fuzz";
// The work of an implode: a megabyte, some fourteen thousand rounds.
constexpr uint64_t kImplodeBound = uint64_t{1} << 20;
// An input's runs ended at their bounds take well under a second; an implode over a
// saved size that does not end takes many minutes. An explode that stored pieces past
// the store's room (128 MiB of names) takes a few seconds of the sanitizer builds
// before its check can tell so.
constexpr std::chrono::milliseconds kProcessorTime{8000};

// The player's data as the store held it before the block: "" when it is still so.
Finding PlayerDataChanged(const CVelmoraVariables& variables) {
  size_t held = 0;
  for (const auto& [name, value] : variables.GetTable()) {
    if (!CVelmoraVariables::IsPlayerData(name)) continue;
    if ((name != "g.kept" && name != "s.kept") || value.ToString() != "canary")
      return Found("player's data", name);
    ++held;
  }
  return held == 2 ? "" : Found("player's data", "erased");
}

// What an explode into `name` found: the store's count of variables and the array's
// count ("name.size"), as a text.
struct ArrayBefore {
  size_t variables;
  std::string count;
};

std::string CountOf(CVelmoraVariables& variables, const std::string& name) {
  const velmora::CVariant* count = variables.Find(name + ".size");
  return count ? count->ToString() : "none";
}

// An explode into `name` stored nothing (the store and the count as `before`), or every
// piece that the count tells.
Finding SomePiecesStored(CVelmoraVariables& variables, const std::string& name, const ArrayBefore& before) {
  const std::string count = CountOf(variables, name);
  if (variables.GetTable().size() == before.variables && count == before.count) return "";
  const int32_t pieces = variables.GetInt(name + ".size");
  int32_t stored = 0;
  // One buffer for the pieces' names: an input may explode into some hundred thousand
  // names of kilobytes each, whose allocations cost the sanitizer builds seconds.
  std::string piece = name + ".";
  const size_t stem = piece.size();
  for (int32_t i = 0; i < pieces; ++i) {
    piece.resize(stem);
    piece += std::to_string(i);
    stored += variables.Find(piece) != nullptr;
  }
  if (count != "none" && stored == pieces) return "";
  return Found("explode stored some of its pieces", std::to_string(stored) + " of " + count);
}

// While it lives (an input), ends the input from the watchdog's thread once it has
// taken kProcessorTime, naming the operation that runs.
class RunWatch {
 public:
  RunWatch() {
    Watchdog().Arm([this]() -> Finding {
      const std::chrono::milliseconds spent = time_.Spent();
      if (spent <= kProcessorTime) return "";
      return Found("a run went on past its work's bound",
                   std::string(running_.load()) + " after " + std::to_string(spent.count()) + " ms");
    });
  }
  ~RunWatch() { Watchdog().Disarm(); }
  RunWatch(const RunWatch&) = delete;
  RunWatch& operator=(const RunWatch&) = delete;

  void Running(const char* system) { running_ = system; }

 private:
  static velmora::fuzz::InputWatchdog& Watchdog() {
    static velmora::fuzz::InputWatchdog watchdog(
        [](const Finding& finding) { velmora::fuzz::FailInput(kTarget, finding); });
    return watchdog;
  }

  velmora::fuzz::InputProcessorTime time_;
  std::atomic<const char*> running_{""};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const velmora::CVarOperationTable table = velmora::MakeBasicVarOperations();
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 7) {
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  parts.resize(7);

  velmora::fuzz::MarkReached();
  RunWatch watch;
  for (bool fromElsewhere : {false, true}) {
    CVelmoraVariables variables;
    variables.SetInt("arr.size", static_cast<int32_t>(parts[4].size() % 64));
    variables.SetString("g.kept", "canary");
    variables.SetString("s.kept", "canary");
    // What the save holds of the array it names: any size. A save brings none of the
    // player's data.
    const std::string savedSize = parts[0] + ".size";
    if (fromElsewhere && !CVelmoraVariables::IsPlayerData(savedSize))
      variables.SetString(savedSize, parts[3]);
    const std::string name = fromElsewhere ? parts[5] : "arr";
    // A block of a save from elsewhere runs with the store's gate closed.
    CVelmoraVariables::Gate gate(variables, fromElsewhere);
    // Unsigned: a long input's draws wrap rather than overflow.
    uint32_t draw = static_cast<uint32_t>(size);
    for (const char* system :
         {"length", "find", "substr", "implode", "explode", "convert_encoding", "to_utf8", "to_sjis",
          "character_reference_to_utf8", "url_encode", "url_decode", "base64_encode", "hmac_sha1_base64",
          "random", "var_exist", "array", "delete"}) {
      velmora::CScriptBlock block("var", 1);
      block.params = {{"name", name},         {"system", system},      {"source", parts[0]},
                      {"string", parts[1]},   {"delimiter", parts[1]}, {"escape", parts[2]},
                      {"position", parts[3]}, {"length", parts[4]},    {"min", parts[3]},
                      {"max", parts[4]},      {"from", parts[5]},      {"to", parts[6]},
                      {"key", parts[0]},      {"message", parts[1]},   {"target", parts[2]}};
      velmora::CVarContext context(
          block, variables, [&draw] { return static_cast<int32_t>((draw++ * 40503u) & 0xFFFF); }, nullptr);
      const bool implode = std::string(system) == "implode";
      velmora::EvaluationWork work(implode ? kImplodeBound : velmora::EvaluationWork::kBound);
      velmora::CCompute::WorkScope scope(variables, work);
      watch.Running(system);
      const bool explode = std::string(system) == "explode";
      const ArrayBefore before{variables.GetTable().size(), explode ? CountOf(variables, name) : ""};
      table.Run(context);
      if (explode) {
        const Finding some = SomePiecesStored(variables, name, before);
        if (!some.empty()) velmora::fuzz::FailInput(kTarget, some);
        // implode then reads the array that explode wrote
        block.params["source"] = name;
        work.Restart(kImplodeBound);
        watch.Running("implode");
        table.Run(context);
      }
      if (!variables.GetSize().WithinBounds())
        velmora::fuzz::FailInput(kTarget, Found("store's bounds", system));
      if (fromElsewhere) {
        const Finding changed = PlayerDataChanged(variables);
        if (!changed.empty()) velmora::fuzz::FailInput(kTarget, changed + " by " + system);
      }
    }
  }
  return 0;
}
