// One script file compiled: what the engine keeps of it and what it must log.
//
// Finds the file through the pack archives (adding ".iet" when the name alone is not
// found), among the game's own scripts only, compiles it and runs its embedded Lua
// blocks once, in order, before any block of the file executes. The Lua host is
// reached through a callback, so the compiler does not depend on it; without one the
// Lua blocks keep their text and nothing runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/compiler/cvelmoraparser.h"

namespace velmora {

class CCompiledScript {
 public:
  // Runs one chunk of Lua text; true on failure with the Lua error text in `error`.
  using LuaRunner = std::function<bool(const std::string& chunk, std::string& error)>;

  // Opens `name`, else `name` + ".iet" (which then replaces `name`), and compiles it.
  // Only the game's own scripts are opened (FindScriptSource). True when neither can be
  // opened or is one of them (`refused` tells which); nothing is recorded then.
  bool Load(std::string& name, int32_t charsetKind, const LuaRunner& runLua);
  // Compiles `text` up to its first zero byte as the script `name`.
  void Compile(const std::string& name, const std::string& text, int32_t charsetKind,
               const LuaRunner& runLua);

  CVelmoraParser::Blocks blocks;
  CVelmoraParser::Labels labels;
  // Lines for the log at level 1, in order: "file(line): [Lua] error" for each Lua
  // block that failed, then each compiler warning after the file name.
  std::vector<std::string> messages;
  // After a failed Load: what the name leads to is no script of the game's.
  bool refused = false;
};

}  // namespace velmora
