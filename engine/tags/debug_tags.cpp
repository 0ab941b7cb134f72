// The debugging tags: the log's mode and level, script lines in the log and reloading
// the scripts.
#include "engine/cvelmora.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/tags/tagparams.h"

namespace velmora {

void CVelmora::TagDebug(CScriptBlock& block, bool) {
  // They govern the log from the next line on.
  if (const std::string* mode = FindParam(block, "mode")) {
    debugMode = Atoi32(*mode);
    NoteSetting(kDebugModeField, block);
  }
  if (const std::string* level = FindParam(block, "level")) {
    debugLevel = Atoi32(*level);
    NoteSetting(kDebugLevelField, block);
  }
  // The channel, once open, stays open as long as the engine.
  if (debugMode == 2 && !debugger) debugger = std::make_unique<CProcessCommunication>("Velmora_Debug", 0);
}

void CVelmora::TagDebugPrint(CScriptBlock& block, bool) {
  Log(ParamInt(block, "level", 0), "%s(%d): %s %s", caret.file.c_str(), block.line, block.command.c_str(),
      ParamText(block, "data").c_str());
}

void CVelmora::TagDebugReload(CScriptBlock&, bool) {
  // The cursors keep their indices: in an edited script they may now point elsewhere,
  // which the message box tells.
  ReloadScriptsAndNotify();
}

}  // namespace velmora
