// The text tween tags: the character-tween lists with which message layers reveal,
// clear, show and hide their pages and the backlog turns its pages, and the two tags
// that show and hide the current page with them.
#include <string>
#include <utility>
#include "classes/tween/easing.h"

#include "engine/cvelmora.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// Ids outside the curves move linearly; a record names this one when it names none.
constexpr int32_t kLinearEase = 31;

// The property of a record by the "param" name, and whether it moves whole blocks.
void SetProperty(const std::string& name, CTextLayer::CTweenInfo& info) {
  static const char* const kNames[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};
  static const std::string kEntire = "entire";
  const bool entire = name.compare(0, kEntire.size(), kEntire) == 0;
  const std::string property = entire ? name.substr(kEntire.size()) : name;
  for (int32_t id = 0; id < 6; ++id) {
    if (property == kNames[id]) {
      info.property = id;
      info.entire = entire;
      return;
    }
  }
  info.property = CTextLayer::CTweenInfo::PROPERTY_NONE;
  info.entire = false;
}

// The game-state field of a scetween type's list, and the entry of it (settingmarks.h).
std::pair<int32_t, std::string> TextTweenSetting(const std::string& type, const std::string& layer) {
  if (type == "in") return {kCharInTweensField, layer};
  if (type == "out") return {kCharOutTweensField, layer};
  if (type == "show") return {kShowTweensField, layer};
  if (type == "hide") return {kHideTweensField, layer};
  return {kBacklogField, type};
}

}  // namespace

CVelmora::TweenInfos* CVelmora::TextTweenList(const std::string& type) {
  if (type == "in") return &charInTweens[currentMessageLayerName];
  if (type == "out") return &charOutTweens[currentMessageLayerName];
  if (type == "show") return &showTweens[currentMessageLayerName];
  if (type == "hide") return &hideTweens[currentMessageLayerName];
  if (type == "backlog_down_in") return &backlog->GetTweenList(false, false);
  if (type == "backlog_down_out") return &backlog->GetTweenList(false, true);
  if (type == "backlog_up_in") return &backlog->GetTweenList(true, false);
  if (type == "backlog_up_out") return &backlog->GetTweenList(true, true);
  return nullptr;
}

void CVelmora::TagSceTween(CScriptBlock& block, bool) {
  const std::string mode = ParamText(block, "mode");
  const std::string type = ParamText(block, "type");
  TweenInfos* list = mode == "init" || mode == "add" ? TextTweenList(type) : nullptr;
  if (list) {
    const auto [field, key] = TextTweenSetting(type, currentMessageLayerName);
    NoteSettingEntry(field, block, key);
  }
  if (mode == "init") {
    if (list) list->clear();
    return;
  }
  if (mode != "add") return;
  if (list && list->size() >= kMaxTweenRecordsPerList) {
    Log(1, "%s(%d): [scetween] type=%s の設定が%u件に達しているため、追加しません。", caret.file.c_str(),
        block.line, type.c_str(), static_cast<unsigned>(kMaxTweenRecordsPerList));
    return;
  }

  CTextLayer::CTweenInfo info;
  SetProperty(ParamText(block, "param"), info);
  const std::string* ease = FindParam(block, "ease");
  if (!ease) {
    info.ease = kLinearEase;
  } else if (*ease == "none") {
    info.ease = 0;
  } else {
    const int32_t id = EaseIdByName(*ease);
    info.ease = id != 0 ? id : kLinearEase;
  }
  info.offset = ParamInt(block, "diff", 0);
  if (info.property == CTextLayer::CTweenInfo::PROPERTY_XSCALE ||
      info.property == CTextLayer::CTweenInfo::PROPERTY_YSCALE)
    info.offset = PercentToFixed(info.offset);
  info.duration = FindParam(block, "time") ? ParamInt(block, "time", 0) : ParamInt(block, "msec", 0);
  info.delaystep = ParamInt(block, "delay", 0);
  info.random = ParamOn(block, "randomdelay");
  info.out = !(type == "in" || type == "show" || type == "backlog_down_in" || type == "backlog_up_in");
  info.yoyo = 0;
  if (list) list->push_back(info);
}

void CVelmora::ShowPageWith(const TweenInfos& tweens, CScriptBlock& block, bool engineIssued) {
  CTextLayer& layer = *stage->currentMessageLayer;
  layer.ResetShow();
  layer.StartCharTweens(tweens, false);
  if (!engineIssued) RecordPageBlock(block);
}

void CVelmora::TagSceIn(CScriptBlock& block, bool engineIssued) {
  ShowPageWith(showTweens[currentMessageLayerName], block, engineIssued);
}

void CVelmora::TagSceOut(CScriptBlock& block, bool engineIssued) {
  ShowPageWith(hideTweens[currentMessageLayerName], block, engineIssued);
}

}  // namespace velmora
