// Writing a slot save or autosave.dat: the game state as one archive (its fields in
// gamestatefields.h), with the call stack stamped for the reader's self-repair.
#include <string>
#include <vector>

#include "classes/file/gamepaths.h"
#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/gamestatefields.h"

namespace velmora {
namespace {

// Copies into every frame of the call stack the block it returns to, as the script
// holds it now; a frame whose script is gone or whose index lies past its end keeps
// the block stamped before.
void StampCallStack(CVelmora& engine) {
  for (CCaret& frame : engine.callStack) {
    auto script = engine.scripts.find(frame.file);
    if (script == engine.scripts.end() || frame.index < 0) continue;
    if (static_cast<size_t>(frame.index) >= script->second.size()) continue;
    frame.resumeBlock = *script->second[static_cast<size_t>(frame.index)];
  }
}

}  // namespace

void CSaveData::WriteState(CSerializer& into, bool withBacklog) {
  StampCallStack(*engine_);
  VisitGameStateFields(*engine_, *this, [&into](int32_t id, const auto& value) { into.Write(value, id); });
  into.Write(*engine_->variables, kVariablesField);
  std::vector<std::string> attached;
  for (const auto& [name, entry] : engine_->stage->messageLayers)
    if (entry.inTree) attached.push_back(name);
  into.Write(attached, kAttachedMessageLayersField);
  into.Write(engine_->settingMarks, kSettingMarksField);
  if (withBacklog) into.Write(*engine_->backlog, kBacklogField);
}

void CSaveData::Save(const std::string& name, bool withBacklog, Writing writing, FileNamer namer) {
  ReportFailedWrites();
  // The name is the script's; scripts build names from variables that HTTP replies
  // and the player's input fill.
  if (!IsInsideSaveFolder(name)) {
    engine_->Log(1, "%s: セーブフォルダの外を指すため、保存しません。", name.c_str());
    return;
  }
  CSerializer state;
  WriteState(state, withBacklog);
  if (WriteSaveFile(name, &state, 'S', writing, namer)) engine_->Log(1, "%s: 書き込めません。", name.c_str());
}

}  // namespace velmora
