// The settings that blocks from elsewhere change (settingmarks.h), and the names they
// choose, which the engine writes into s.current_message_layer and every later save, and
// by which the game's own macros and right click find their scripts.
#include <memory>

#include "engine/cvelmora.h"
#include "engine/savedata/foreign/gameblockindex.h"
#include "engine/savedata/foreign/gamestatefieldrules.h"
#include "engine/savedata/gamestatefields.h"

namespace velmora {

void CVelmora::NoteSetting(int32_t field, const CScriptBlock& block) {
  settingMarks.Note(field, block.foreignLoad != 0);
}

void CVelmora::NoteSettingEntry(int32_t field, const CScriptBlock& block, const std::string& entry) {
  settingMarks.NoteEntry(field, entry, block.foreignLoad != 0);
}

std::string CVelmora::AdmittedSettingName(int32_t field, const CScriptBlock& block, const std::string& name) {
  if (block.foreignLoad == 0) return name;
  const auto namedByTheGame = [this](const std::set<std::string> GameScriptNames::*names,
                                     const std::string& name) {
    if (!gameScriptNames_) {
      const CGameBlockIndex index(*this, std::vector<const CScriptBlock*>(), true);
      gameScriptNames_ = std::make_shared<const GameScriptNames>(*index.Names());
    }
    return ((*gameScriptNames_).*names).count(name) != 0;
  };
  // A message layer the block makes may have any name within the bound; a script, only
  // one that the game's scripts name for it.
  const char* start = "";
  bool admitted = name.size() <= kMostSettingTextBytes;
  if (field == kBacklogMessageLayerField) {
    start = "backlog";
  } else if (field == kMacroFilesField) {
    start = "macro.iet";
    admitted = admitted && (name == start || namedByTheGame(&GameScriptNames::macroFiles, name));
  } else if (field == kRClickFileField) {
    start = "rclick.iet";
    admitted = admitted && (name == start || namedByTheGame(&GameScriptNames::rclickFiles, name));
  }
  if (admitted) return name;
  if (settingNameRefusedLoads_.insert(block.foreignLoad).second)
    Log(1,
        "%s: [%s] "
        "外から来たセーブのタグが設定に名指すものは受け取れないため、始めの「%s」を使います（フィールド%"
        "d）。",
        foreignLoads.Find(block.foreignLoad).SaveName().c_str(), block.command.c_str(), start,
        static_cast<int>(field));
  return start;
}

}  // namespace velmora
