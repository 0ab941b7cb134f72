// Loading a slot save or autosave.dat: the game starts afresh and takes the saved
// state, and the screen and the sound are rebuilt by running the recorded tags again
// in the restoring state.
//
// The file is read once apart from the running game first: one that is not whole, or
// that names scripts outside the game, is refused before anything changes, and the
// game goes on as it was.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/savedata/savedstatefilter.h"

namespace velmora {
namespace {

auto FieldReader(CSerializer& from) {
  return [&from](int32_t id, auto& value) { from.Read(value, id); };
}

const CVelmora::TweenInfos& TweensOf(const std::map<std::string, CVelmora::TweenInfos>& lists,
                                     const std::string& layer) {
  static const CVelmora::TweenInfos kNone;
  auto found = lists.find(layer);
  return found == lists.end() ? kNone : found->second;
}

}  // namespace

bool CSaveData::ReadState(CSerializer& from, const std::string& name) {
  CVelmora& engine = *engine_;
  CSavedStateFilter filter(engine, name);
  CGameState staged;
  VisitGameStateFields(staged, staged, FieldReader(from));
  auto variables = std::make_unique<CVelmoraVariables>();
  variables->SetCharset(engine.charsetKind);
  from.Read(*variables, kVariablesField);
  std::vector<std::string> attached;
  from.Read(attached, kAttachedMessageLayersField);
  {
    CBackLog backlog(&engine);
    from.Read(backlog, kBacklogField);
  }
  if (from.IsDamaged()) {
    engine.Log(1, "%s: 壊れているため、読み込みません。", name.c_str());
    return true;
  }
  if (filter.Refuses(staged)) return true;

  // The file is sound: the same bytes read the same way again, now into the game.
  engine.Init();
  VisitGameStateFields(engine, *this, FieldReader(from));
  filter.DropFromEngine(*this);
  engine.variables = std::move(variables);
  ReadSaveFile("saveg.dat");
  ReadSaveFile("system.dat");
  engine.RegisterSystemVariables();
  engine.backlog = std::make_shared<CBackLog>(&engine);
  from.Read(*engine.backlog, kBacklogField);

  std::vector<std::string> scripts;
  for (const CCaret& frame : engine.callStack) scripts.push_back(frame.file);
  scripts.push_back(engine.caret.file);
  for (std::string& script : scripts)
    if (!script.empty()) engine.LoadScript(script);
  RepairCallStack();

  engine.SetState(CVelmora::RESTORING);
  CStage& stage = *engine.stage;
  for (const std::string& layer : attached) stage.AddMessageLayer(layer, 1);
  for (const auto& [layer, stack] : pageStartProperties) {
    engine.fonts[layer].assign(stack.begin(), stack.end());
    if (stack.empty()) continue;
    stage.AddMessageLayer(layer, 0);
    stage.currentMessageLayer->GetProperty() = stack.back();
  }
  for (const auto& [layer, block] : std::map<std::string, CScriptBlock>(pageStartSettings)) {
    stage.AddMessageLayer(layer, 0);
    engine.ProcessTag(block, true);
  }

  const std::string current = engine.currentMessageLayerName;
  for (const auto& [layer, blocks] : std::map<std::string, std::vector<CScriptBlock>>(pageBlocks)) {
    stage.AddMessageLayer(layer, 0);
    engine.currentMessageLayerName = layer;
    // The last text-tween marker tells whether the page was shown or taken away.
    bool shown = true;
    for (const CScriptBlock& block : blocks) {
      if (block.command == "scein") {
        shown = true;
      } else if (block.command == "sceout") {
        shown = false;
      } else {
        engine.ProcessTag(block, true);
      }
    }
    CTextLayer& text = *stage.currentMessageLayer;
    if (shown) {
      text.StartCharTweens(TweensOf(engine.showTweens, layer), false);
    } else {
      text.StartCharTweens(TweensOf(engine.hideTweens, layer), false);
      text.AbortTweens();
    }
  }
  stage.AddMessageLayer(current, 0);
  engine.currentMessageLayerName = current;
  engine.variables->SetString("s.current_message_layer", current);

  ReplayRecords();
  for (const auto& [layer, glyph] : engine.glyphs) {
    for (const std::string* path : {&glyph.linePath, &glyph.pagePath}) {
      if (path->empty()) continue;
      if (std::shared_ptr<CLayerSet> node = stage.root->Find(*path)) node->SetVisible(false);
    }
  }
  if (musicRecorded) engine.ProcessTag(musicBlock, true);
  for (const auto& [id, block] : std::map<std::string, CScriptBlock>(soundEffectBlocks))
    engine.ProcessTag(block, true);
  engine.EndWait();
  return false;
}

}  // namespace velmora
