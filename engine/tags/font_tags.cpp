// The font tags: the look with which the current message layer writes, changed and
// stacked per message layer, and the default look that fontinit restores. A block from
// elsewhere's text area is held to the screen (foreignpagesizes.h).
#include "engine/cvelmora.h"
#include "engine/savedata/foreign/foreignpagesizes.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/tags/tagparams.h"

namespace velmora {

void CVelmora::TagFontDefault(CScriptBlock& block, bool) {
  defaultFont.ApplyParameters(block.params);
  if (foreignLoadInForce != 0) HoldTextArea(defaultFont, stage->GetWidth(), stage->GetHeight());
  NoteSetting(kDefaultFontField, block);
}

void CVelmora::TagFontInit(CScriptBlock& block, bool engineIssued) {
  stage->currentMessageLayer->GetProperty() = defaultFont;
  fonts[currentMessageLayerName] = {defaultFont};
  if (!engineIssued) RecordPageBlock(block);
}

void CVelmora::TagFont(CScriptBlock& block, bool engineIssued) {
  CTextLayer& layer = *stage->currentMessageLayer;
  CFontProperty property(layer.GetProperty());
  property.ApplyParameters(block.params);
  if (foreignLoadInForce != 0) HoldTextArea(property, stage->GetWidth(), stage->GetHeight());
  layer.GetProperty() = property;
  CFontStack& stack = fonts[currentMessageLayerName];
  const std::string* deepen = FindParam(block, "stack");
  if (!stack.empty() && deepen && *deepen == "0") {
    stack.ReplaceTop(property);
  } else {
    stack.push_back(property);
  }
  if (!engineIssued) RecordPageBlock(block);
}

void CVelmora::TagFontEnd(CScriptBlock& block, bool engineIssued) {
  CFontStack& stack = fonts[currentMessageLayerName];
  if (stack.size() <= 1) {
    Log(3, "%s(%d): [%s] 対になるfontタグが見つかりません。", caret.file.c_str(), block.line,
        block.command.c_str());
    return;
  }
  stack.pop_back();
  stage->currentMessageLayer->GetProperty() = stack.back();
  if (engineIssued) return;
  // A font closed right after it was pushed leaves the page as it was: the pair goes
  // from the record, which a page that never breaks would otherwise grow for ever.
  std::vector<CScriptBlock>& records = saveData->pageBlocks[currentMessageLayerName];
  if (!records.empty() && records.back().command == "font" && ParamText(records.back(), "stack") != "0") {
    records.pop_back();
    return;
  }
  RecordPageBlock(block);
}

}  // namespace velmora
