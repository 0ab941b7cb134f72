// Any bytes as the parameters of `var` blocks: the text operations must neither
// crash, hang nor read past their input, whatever the escapes, references, percent
// signs or character sets. The input is cut at NUL bytes into values for `source`,
// `string`/`delimiter`, `escape`, `position`, `length`, `from` and `to`; every
// operation that reads no file then runs on them, once as the game's own block on the
// array "arr", and once as a block of a save from elsewhere on a name the input gives.
// Each run must leave the store within its bounds, and the block of a save from
// elsewhere must leave the player's data (the "g." and "s." variables) as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cvelmoravariables.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

namespace {

using velmora::CVelmoraVariables;
using velmora::fuzz::Finding;
using velmora::fuzz::Found;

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
  for (bool fromElsewhere : {false, true}) {
    CVelmoraVariables variables;
    variables.SetInt("arr.size", static_cast<int32_t>(parts[4].size() % 64));
    variables.SetString("g.kept", "canary");
    variables.SetString("s.kept", "canary");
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
      table.Run(context);
      if (std::string(system) == "explode") {
        // implode then reads the array that explode wrote
        block.params["source"] = name;
        table.Run(context);
      }
      if (!variables.GetSize().WithinBounds())
        velmora::fuzz::FailInput("var_operations_fuzz", Found("store's bounds", system));
      if (fromElsewhere) {
        const Finding changed = PlayerDataChanged(variables);
        if (!changed.empty()) velmora::fuzz::FailInput("var_operations_fuzz", changed + " by " + system);
      }
    }
  }
  return 0;
}
