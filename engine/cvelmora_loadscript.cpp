// Script loading: each file is compiled once and kept by the name it was found under.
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
  if (compiled.Load(name, charsetKind, runLua)) return true;
  cursorScript_ = CursorScriptCache();
  scripts[name] = std::move(compiled.blocks);
  labels[name] = std::move(compiled.labels);
  for (const std::string& message : compiled.messages) Log(1, "%s", message.c_str());
  return false;
}

void CVelmora::ReloadScripts() {
  scripts.clear();
  heldBlocks_.clear();
  cursorScript_ = CursorScriptCache();
  // The names first: compiling runs the scripts' Lua, which may call labels and so
  // grow the call stack being walked.
  std::vector<std::string> files;
  for (const CCaret& caller : callStack) files.push_back(caller.file);
  for (std::string& file : files) LoadScript(file);
  std::string file = caret.file;
  LoadScript(file);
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
