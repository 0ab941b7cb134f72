// The message text tags: text printed into the current message layer with ruby, line
// and page breaks, the line-breaking characters and indents, and the choice of the
// current message layer.
//
// Unless the engine issued a block itself (a replay), the tags that write a page
// record their blocks in the save data's page blocks of the layer, so that a loaded
// save and the backlog can write the page again; a page break hands them to the
// backlog and starts an empty page.
#include <set>

#include "classes/string/mbstring.h"
#include "classes/text/clinkabletextlayer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/tags/tagparams.h"
#include "engine/tags/weighedcopies.h"
#include "engine/tags/weighedpictures.h"

namespace velmora {
namespace {

constexpr char kTooLong[] = "%s(%d): このシナリオブロックは単体で一行に収まらないため無視されます。(%s)";
constexpr char kOverflow[] = "%s(%d): メッセージレイヤーがあふれました。(%s)";
constexpr char kLayerChanged[] = "%s(%d): [%s] メッセージレイヤーが %s に変更されました。";
constexpr char kPastPageBounds[] =
    "%s(%d): [%s] 1ページの行数が%d行または文字数が%d文字を超えるため、以降のテキストを表示しません。";

// The characters of `text`, each a lead byte with its trail bytes or a single byte; a
// character cut off by the end of the text is dropped.
std::vector<std::string> Characters(const std::string& text, int32_t charsetKind) {
  std::vector<std::string> characters;
  size_t at = 0;
  while (at < text.size()) {
    int trail = 0;
    if (!IsLeadByte(static_cast<unsigned char>(text[at]), &trail, charsetKind)) trail = 0;
    if (at + 1 + static_cast<size_t>(trail) > text.size()) break;
    characters.push_back(text.substr(at, 1 + static_cast<size_t>(trail)));
    at += 1 + static_cast<size_t>(trail);
  }
  return characters;
}

}  // namespace

void CVelmora::RecordPageBlock(const CScriptBlock& block) {
  saveData->pageBlocks[currentMessageLayerName].push_back(block);
}

bool CVelmora::OverflowsEmptyPage(int32_t result) const {
  // A unit that fills an empty page can never be printed: queueing a new page for it
  // would repeat for ever. A page of line feeds alone is not empty: the next page
  // starts without them.
  const CTextLayer& layer = *stage->currentMessageLayer;
  return result == -2 && layer.GetCharacterCount() == 0 && layer.GetLines().size() == 1;
}

void CVelmora::QueueNewPage(const CScriptBlock& then) {
  // The rest of a page that a block from elsewhere prints is that save's too.
  CScriptBlock queued[] = {CScriptBlock("@", 0), CScriptBlock("rp", 0), then};
  for (CScriptBlock& block : queued) {
    if (block.foreignLoad == 0) block.foreignLoad = foreignLoadInForce;
    caret.queue.push_back(std::move(block));
  }
}

bool CVelmora::DroppedTheRest(const CScriptBlock& block, int32_t result) {
  switch (result) {
    case CTextLayer::kPastPageBounds:
      if (stage->currentMessageLayer->TakePastBoundsNotice())
        Log(2, kPastPageBounds, caret.file.c_str(), block.line, block.command.c_str(), CTextLayer::kMostLines,
            CTextLayer::kMostCharacters);
      return true;
    case CTextLayer::kPastBudget:  // told by the pictures' budget, once a load
    case CTextLayer::kStopped:     // the program ends
      return true;
    default:
      return false;
  }
}

void CVelmora::TagPrint(CScriptBlock& block, bool engineIssued) {
  const std::string data = ParamText(block, "data");
  if (inRuby) {
    rubyBase += data;
    if (!engineIssued) RecordPageBlock(block);
    return;
  }
  const char* rest = data.c_str();
  int32_t result = 0;
  {
    WeighedPictures pictures(PixelBudgetInForce());
    TextBudgetScope weighed(stage->currentMessageLayer.get(), pictures.Budget(), stage->GetWidth(),
                            stage->GetHeight(),
                            TextCopiesCheck(*this, pictures.Budget(), currentMessageLayerName));
    result = stage->currentMessageLayer->Print(data.c_str(), &rest);
    if (pictures.PastBudget()) LogPicturesPastBudget(block);
  }
  if (OverflowsEmptyPage(result)) result = -1;
  if (result == -1) {
    Log(2, kTooLong, caret.file.c_str(), block.line, rest);
    return;
  }
  const bool overflows = result == CTextLayer::kPageFull;
  if (overflows) {
    Log(2, kOverflow, caret.file.c_str(), block.line, rest);
    variables->SetEngineInt("s.overflowed", 1);
    QueueNewPage(CScriptBlock("print", "data", rest, 0));
  }
  // The page keeps in its record what it laid out. The rest goes on the next page when
  // this one is full; past the page's bounds or the budget, or when the program ends, it
  // goes.
  if (overflows || DroppedTheRest(block, result)) {
    if (!engineIssued) {
      CScriptBlock printed = block;
      printed.params["data"] = data.substr(0, static_cast<size_t>(rest - data.c_str()));
      RecordPageBlock(printed);
    }
    return;
  }
  if (!engineIssued) RecordPageBlock(block);
}

void CVelmora::TagRt(CScriptBlock& block, bool engineIssued) {
  int32_t result = 0;
  {
    WeighedPictures pictures(PixelBudgetInForce());
    TextBudgetScope weighed(stage->currentMessageLayer.get(), pictures.Budget(), stage->GetWidth(),
                            stage->GetHeight());
    result = stage->currentMessageLayer->NewLine();
    if (pictures.PastBudget()) LogPicturesPastBudget(block);
  }
  if (DroppedTheRest(block, result)) return;
  if (!engineIssued) RecordPageBlock(block);
}

void CVelmora::TagRp(CScriptBlock& block, bool engineIssued) {
  CTextLayer& layer = *stage->currentMessageLayer;
  if (!engineIssued) {
    const std::string* toBacklog = FindParam(block, "backlog");
    CFontStack& pageStart = saveData->pageStartProperties[currentMessageLayerName];
    if (toBacklog ? *toBacklog != "0" : writeBacklog) {
      backlog->Record(layer, pageStart, saveData->pageBlocks[currentMessageLayerName], backlogIncludeFont,
                      variables->GetString("s.backlog.annotation"));
    }
    saveData->pageBlocks[currentMessageLayerName].clear();
    // The copy shares the stack's entries: a page break costs the same however deep the
    // fonts are open.
    auto stack = fonts.find(currentMessageLayerName);
    if (stack == fonts.end()) {
      pageStart.clear();
    } else {
      pageStart = stack->second;
    }
    auto pending = saveData->pendingSettings.find(currentMessageLayerName);
    if (pending != saveData->pendingSettings.end()) {
      saveData->pageStartSettings[currentMessageLayerName] = pending->second;
      saveData->pendingSettings.erase(pending);
    }
  }
  if (IsSkipping()) {
    layer.Clear();
  } else {
    layer.Clear(charOutTweens[currentMessageLayerName]);
  }
}

void CVelmora::TagRuby(CScriptBlock& block, bool engineIssued) {
  if (inRuby) {
    Log(1, "%s(%d): [%s] rubyタグは二重にできません。", caret.file.c_str(), block.line,
        block.command.c_str());
  } else {
    inRuby = true;
    rubyBase.clear();
    rubyText = ParamText(block, "text");
  }
  if (!engineIssued) RecordPageBlock(block);
}

void CVelmora::TagRubyEnd(CScriptBlock& block, bool engineIssued) {
  if (!inRuby) {
    Log(1, "%s(%d): [%s] 対になるrubyタグが見つかりません。", caret.file.c_str(), block.line,
        block.command.c_str());
    return;
  }
  int32_t result = 0;
  {
    WeighedPictures pictures(PixelBudgetInForce());
    TextBudgetScope weighed(stage->currentMessageLayer.get(), pictures.Budget(), stage->GetWidth(),
                            stage->GetHeight(),
                            TextCopiesCheck(*this, pictures.Budget(), currentMessageLayerName));
    result = stage->currentMessageLayer->AddText(rubyBase, rubyText);
    if (pictures.PastBudget()) LogPicturesPastBudget(block);
  }
  if (OverflowsEmptyPage(result)) result = -1;
  if (result == -1) {
    Log(2, kTooLong, caret.file.c_str(), block.line, rubyBase.c_str());
    inRuby = false;
    return;
  }
  if (DroppedTheRest(block, result)) {
    inRuby = false;
    return;
  }
  if (result == -2) {
    // The ruby stays open, so that the queued /ruby writes the whole group on the
    // next page.
    Log(2, kOverflow, caret.file.c_str(), block.line, rubyBase.c_str());
    variables->SetEngineInt("s.overflowed", 1);
    QueueNewPage(block);
    return;
  }
  inRuby = false;
  if (!engineIssued) RecordPageBlock(block);
}

void CVelmora::TagProhibit(CScriptBlock& block, bool engineIssued) {
  const std::vector<std::string> head = Characters(ParamText(block, "head"), charsetKind);
  const std::vector<std::string> foot = Characters(ParamText(block, "foot"), charsetKind);
  stage->currentMessageLayer->SetProhibitChars(std::set<std::string>(head.begin(), head.end()),
                                               std::set<std::string>(foot.begin(), foot.end()));
  if (!engineIssued) {
    RecordPageBlock(block);
    saveData->pendingSettings[currentMessageLayerName] = block;
  }
}

void CVelmora::TagIndent(CScriptBlock& block, bool engineIssued) {
  const std::vector<std::string> characters = Characters(ParamText(block, "pair"), charsetKind);
  std::map<std::string, std::string> pairs;
  for (size_t i = 0; i + 1 < characters.size(); i += 2) pairs[characters[i]] = characters[i + 1];
  stage->currentMessageLayer->SetIndent(pairs, ParamOn(block, "nest"));
  if (!engineIssued) {
    RecordPageBlock(block);
    saveData->pendingSettings[currentMessageLayerName] = block;
  }
}

void CVelmora::MakeMessageLayerCurrent(const std::string& name, int32_t attach, const CScriptBlock& block) {
  // The glyph belongs to the layer it was shown in: it is taken down while that layer
  // and its settings are still the current ones.
  HideGlyph();
  currentMessageLayerName = name;
  stage->AddMessageLayer(name, attach);
  variables->SetEngineString("s.current_message_layer", name);
  Log(3, kLayerChanged, caret.file.c_str(), block.line, block.command.c_str(), name.c_str());
}

void CVelmora::TagChgMsg(CScriptBlock& block, bool) {
  const std::string* stack = FindParam(block, "stack");
  if (!stack || *stack != "0") {
    messageLayerStack.push_back(currentMessageLayerName);
    NoteSetting(kMessageLayerStackField, block);
  }
  const std::string* id = FindParam(block, "id");
  // The name becomes s.current_message_layer and goes into every later save.
  const std::string name =
      id ? AdmittedSettingName(kCurrentMessageLayerField, block, *id) : ToString(randomGenerator());
  NoteSetting(kCurrentMessageLayerField, block);
  const std::string* layered = FindParam(block, "layered");
  MakeMessageLayerCurrent(name, !layered ? 0 : *layered != "0" ? 1 : -1, block);
  if (!fonts.count(name)) {
    stage->currentMessageLayer->GetProperty() = defaultFont;
    fonts[name] = {defaultFont};
    saveData->pageStartProperties[name] = {defaultFont};
  }
}

void CVelmora::TagChgMsgEnd(CScriptBlock& block, bool) {
  if (messageLayerStack.empty()) {
    Log(3, "%s(%d): [%s] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは %s です。",
        caret.file.c_str(), block.line, block.command.c_str(), currentMessageLayerName.c_str());
    return;
  }
  const std::string name = messageLayerStack.back();
  messageLayerStack.pop_back();
  NoteSetting(kMessageLayerStackField, block);
  NoteSetting(kCurrentMessageLayerField, block);
  MakeMessageLayerCurrent(name, 0, block);
}

}  // namespace velmora
