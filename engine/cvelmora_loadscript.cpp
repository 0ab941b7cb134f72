// Script loading: each file is compiled once and kept by the name it was found under.
#include "classes/file/codefiles.h"
#include "classes/file/writtencodenotes.h"
#include "engine/cmainwindow.h"
#include "engine/compiler/ccompiledscript.h"
#include "engine/cvelmora.h"
#include "platform/charset/charset.h"
#include "platform/messagebox/message_box.h"

namespace velmora {

bool CVelmora::LoadScript(std::string& name) {
  if (scripts.count(name)) return false;
  if (scripts.count(name + ".iet")) {
    name += ".iet";
    return false;
  }
  CCompiledScript compiled;
  const auto runLua = [this](const std::string& chunk, std::string& error) {
    if (!lua->DoString(chunk)) return false;
    error = lua->lastError;
    return true;
  };
  // Names come from scripts and from save files: whatever path leads here, only the
  // game's own scripts are compiled, and so only their Lua runs.
  if (compiled.Load(name, charsetKind, runLua)) {
    if (compiled.refused) Log(1, "%s: ゲームのスクリプトではないため、読み込みません。", name.c_str());
    LogWrittenCodeRefusals();
    return true;
  }
  cursorScript_ = CursorScriptCache();
  // What was held for an earlier script of this name belongs to other blocks.
  DropHeldBlocks(&name);
  // What the game names as scripts and libraries is code that no writer may touch.
  LearnScriptName(name);
  LearnCodeNames(compiled.blocks);
  scripts[name] = std::move(compiled.blocks);
  labels[name] = std::move(compiled.labels);
  for (const std::string& message : compiled.messages) Log(1, "%s", message.c_str());
  LogWrittenCodeRefusals();
  return false;
}

void CVelmora::LogWrittenCodeRefusals() {
  for (const std::string& name : TakeWrittenCodeRefusals())
    Log(1, "%s: エンジンが書き込んだファイルのため、スクリプトやプログラムとして開きません。", name.c_str());
}

void CVelmora::ReloadScripts() {
  scripts.clear();
  gameScriptNames_.reset();
  DropHeldBlocks(nullptr);
  cursorScript_ = CursorScriptCache();
  // The names first: compiling runs the scripts' Lua, which may call labels and so
  // grow the call stack being walked.
  std::vector<std::string> files;
  for (const CCaret& caller : callStack) files.push_back(caller.file);
  for (std::string& file : files) LoadScript(file);
  std::string file = caret.file;
  LoadScript(file);
}

void CVelmora::DropHeldBlocks(const std::string* file) {
  if (runDepth_ == 0) {
    if (file) {
      heldBlocks_.erase(*file);
    } else {
      heldBlocks_.clear();
    }
    return;
  }
  HeldBlocks dropped;
  if (!file) {
    dropped.swap(heldBlocks_);
  } else if (auto found = heldBlocks_.find(*file); found != heldBlocks_.end()) {
    dropped.insert(heldBlocks_.extract(found));
  }
  droppedHeldBlocks_.push_back(std::move(dropped));
}

void CVelmora::ReloadScriptsAndNotify() {
  ReloadScripts();
  platform::ShowMessageBox(
      stage->window ? stage->window->GetWindowHandle() : platform::WindowHandle(),
      platform::Utf8ToGameText(
          "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
          "スクリプトを編集した場合は、\n実行位置がずれることによって、\n"
          "異常な動作になることがあります。"),
      platform::Utf8ToGameText("デバッグ"), platform::MB_OK);
}

}  // namespace velmora
