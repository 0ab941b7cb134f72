// The tags that reach the Lua host.
#include "engine/cvelmora.h"

namespace velmora {

void CVelmora::TagLua(CScriptBlock&, bool) {
  // Its Lua ran while the script was compiled; the block keeps only its place.
}

void CVelmora::TagCallLua(CScriptBlock& block, bool) {
  const auto function = block.params.find("function");
  const std::string name = function == block.params.end() ? std::string() : function->second;
  if (lua->CallFunction(name, block.params)) {
    Log(1, "%s(%d): [Lua] %s", caret.file.c_str(), block.line, lua->lastError.c_str());
  }
}

}  // namespace velmora
