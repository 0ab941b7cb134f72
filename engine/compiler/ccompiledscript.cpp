/*
 * Finds a script, parses it into blocks and labels, and gathers the lines to log. Compile runs
 * each Lua block through the callback before the parser's warnings are added.
 */
#include "engine/compiler/ccompiledscript.h"

#include "classes/string/mbstring.h"
#include "engine/compiler/scriptsource.h"

namespace velmora {

bool CCompiledScript::Load(std::string& name, int32_t charsetKind, const LuaRunner& runLua) {
  std::string text;
  const ScriptLookup found = FindScriptSource(name, text);
  // Set on every call, so a successful load also clears an earlier refusal.
  refused = found == ScriptLookup::kRefused;
  if (found != ScriptLookup::kFound) return true;
  Compile(name, text, charsetKind, runLua);
  return false;
}

void CCompiledScript::Compile(const std::string& name, const std::string& text, int32_t charsetKind,
                              const LuaRunner& runLua) {
  CVelmoraParser parser;
  parser.Init(text.c_str(), charsetKind);
  parser.Parse();
  blocks.clear();
  parser.TakeBlocks(blocks);
  labels = parser.GetLabels();
  messages.clear();

  if (runLua) {
    for (auto& block : blocks) {
      if (block->command != "lua") continue;
      std::string& script = block->params["script"];
      std::string error;
      if (runLua(script, error)) messages.push_back(name + "(" + ToString(block->line) + "): [Lua] " + error);
      // The chunk text is dropped whether it ran or failed, so the block keeps no Lua source.
      script.clear();
    }
  }
  for (const std::string& warning : parser.GetWarnings()) messages.push_back(name + warning);
}

}  // namespace velmora
