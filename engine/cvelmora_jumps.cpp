// Moving the script cursor: jumps, calls with their local scopes, returns and event
// blocks.
#include <utility>

#include "classes/string/sametext.h"
#include "engine/cvelmora.h"

namespace velmora {

bool CVelmora::Jump(std::string file, const std::string& label) {
  if (file.empty()) file = caret.file;
  // Most jumps stay in the cursor's file, which is compiled already.
  const bool sameFile = SameText(file, caret.file) && CursorScript();
  if (!sameFile && LoadScript(file)) return true;
  int32_t index = 0;
  if (!label.empty()) {
    const LabelTable* table = sameFile ? cursorScript_.labels : FindLabels(file);
    if (!table) return true;
    auto found = table->find(label);
    if (found == table->end()) return true;
    index = found->second;
  }
  caret.Restart(file, index);
  HideGlyph();
  return false;
}

void CVelmora::PushCaller() {
  // The frame update has already moved the cursor past the calling block, so the
  // return resumes after it.
  callStack.push_back(caret);
}

bool CVelmora::Call(const std::string& file, const std::string& label) {
  if (IsCallStackFull()) return true;
  PushCaller();
  if (Jump(file, label)) {
    callStack.pop_back();
    return true;
  }
  if (inRClick) ++rclickCallDepth;
  variables->PushScope();
  return false;
}

bool CVelmora::Return() {
  if (callStack.empty()) return true;
  caret = std::move(callStack.back());
  callStack.pop_back();
  if (inRClick) {
    if (rclickCallDepth != 0) {
      --rclickCallDepth;
    } else {
      inRClick = false;
      saveData->SaveGlobalData(false);
    }
  }
  variables->PopScope();
  return false;
}

bool CVelmora::JumpTo(const CScriptBlock& eventBlock) {
  if (eventBlock.command.empty()) return true;
  // Every handler's jump passes here, as every block passes RunTag: one that a spent load
  // left jumps no more than its blocks run.
  if (IsOfSpentLoad(eventBlock)) return true;
  // A copy: the block may belong to a structure that the jump changes.
  const CScriptBlock::Params params = eventBlock.params;
  const uint32_t foreignLoad = eventBlock.foreignLoad;
  const bool namesChosen = eventBlock.namesChosen;
  const auto get = [&params](const char* key) {
    auto found = params.find(key);
    return found == params.end() ? std::string() : found->second;
  };
  const bool hasHandler = params.count("handler") != 0;
  if (params.count("file") || params.count("label")) {
    auto call = params.find("call");
    const bool isCall = call != params.end() && call->second != "0";
    if (isCall && IsCallStackFull()) {
      LogCallTooDeep(eventBlock);
      return true;
    }
    if (isCall ? Call(get("file"), get("label")) : Jump(get("file"), get("label"))) return true;
  } else if (hasHandler) {
    if (IsCallStackFull()) {
      LogCallTooDeep(eventBlock);
      return true;
    }
    // The handler runs from an empty cursor; running off its end returns to the
    // interrupted script.
    PushCaller();
    if (inRClick) ++rclickCallDepth;
    variables->PushScope();
    caret.Restart(std::string(), 0);
  }
  if (hasHandler) {
    CScriptBlock handler(get("handler"));
    handler.params = params;
    // A handler that a save from elsewhere set is weighed against its load's budget, and
    // names only what writers made when the names were chosen.
    handler.foreignLoad = foreignLoad;
    handler.namesChosen = namesChosen;
    caret.queue.push_back(std::move(handler));
  }
  return false;
}

}  // namespace velmora
