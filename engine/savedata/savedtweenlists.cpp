/*
 * Cuts each character-tween list of the state's four layer maps and the backlog's four lists to
 * CVelmora::kMaxTweenRecordsPerList, keeping the first records, and logs one line naming the save
 * when any was cut.
 */
#include "engine/savedata/savedtweenlists.h"

#include "engine/backlog/cbacklog.h"
#include "engine/cvelmora.h"
#include "engine/savedata/gamestatefields.h"

namespace velmora {
namespace {

// True when the list was longer.
bool TrimTweenList(CVelmora::TweenInfos& list) {
  if (list.size() <= CVelmora::kMaxTweenRecordsPerList) return false;
  list.resize(CVelmora::kMaxTweenRecordsPerList);
  list.shrink_to_fit();
  return true;
}

}  // namespace

void TrimSavedTweenLists(CVelmora& engine, CGameState& state, CBackLog& backlog,
                         const std::string& saveName) {
  bool trimmed = false;
  // The trim is called before `|| trimmed`, so every list is cut even after an earlier one was;
  // the other order would short-circuit and skip the rest.
  for (CGameState::TweenMap* lists :
       {&state.charInTweens, &state.charOutTweens, &state.showTweens, &state.hideTweens})
    for (auto& [layer, list] : *lists) trimmed = TrimTweenList(list) || trimmed;
  for (const bool up : {false, true})
    for (const bool out : {false, true}) trimmed = TrimTweenList(backlog.GetTweenList(up, out)) || trimmed;
  if (!trimmed) return;
  engine.Log(1, "%s: 文字のトゥイーンの設定が%u件を超えるため、超えた分を読み込みません。", saveName.c_str(),
             static_cast<unsigned>(CVelmora::kMaxTweenRecordsPerList));
}

}  // namespace velmora
