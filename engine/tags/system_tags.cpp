// The system tags: the window caption, the browser, key roles, the pointer, automatic
// saving, the right-click script, saving, loading, transferring and resetting the
// game, and the slider widgets.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/base/clong32.h"
#include "classes/file/gamepaths.h"
#include "classes/gui/win32/cinput.h"
#include "classes/string/mbstring.h"
#include "classes/system/systemutil.h"
#include "classes/tween/ttween.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cmainwindow.h"
#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"
#include "engine/savedata/csavefolderscope.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/tags/tagparams.h"
#include "engine/tags/weighedpictures.h"
#include "platform/charset/charset.h"
#include "platform/window/window_system.h"

namespace velmora {
namespace {

constexpr int32_t kResetFadeMilliseconds = 1000;

}  // namespace

void CVelmora::TagCaption(CScriptBlock& block, bool) {
  if (stage->window) platform::SetWindowTitle(stage->window->GetWindowHandle(), ParamText(block, "data"));
}

// The screen direction never changes on this system, and there is no status bar.
void CVelmora::TagStatusBar(CScriptBlock&, bool) {}
void CVelmora::TagDirection(CScriptBlock&, bool) {}

void CVelmora::TagOpenBrowser(CScriptBlock& block, bool) {
  ShellOpen(ParamText(block, "url"));
}

void CVelmora::TagKeyConfig(CScriptBlock& block, bool) {
  const std::string* role = FindParam(block, "role");
  if (!role) {
    const std::string message =
        block.MakeErrorMessage(caret.file, platform::Utf8ToGameText("roleパラメータが必要です。"));
    Log(1, "%s", message.c_str());
    return;
  }
  const int32_t r = Atoi32(*role);
  keyConfig->Clear(r);
  NoteSettingEntry(kKeyConfigField, block, std::to_string(r));
  if (const std::string* keys = FindParam(block, "keys")) {
    std::vector<std::string> pieces;
    Split(keys->c_str(), pieces, ",");
    for (const std::string& piece : pieces) keyConfig->Add(r, Atoi32(piece));
  }
}

void CVelmora::TagMouse(CScriptBlock& block, bool) {
  const std::string* left = FindParam(block, "left");
  const std::string* top = FindParam(block, "top");
  if (left && top && input) input->SetMousePoint(Atoi32(*left), Atoi32(*top));
}

void CVelmora::TagAutoSave(CScriptBlock& block, bool) {
  const std::string* allow = FindParam(block, "allow");
  if (!allow) return;
  if (*allow == "0" || *allow == "1" || *allow == "2") NoteSetting(kAutoSaveModeField, block);
  if (*allow == "0") {
    autoSaveMode = 0;
  } else if (*allow == "1") {
    autoSaveMode = 1;
  } else if (*allow == "2") {
    autoSaveMode = 2;
  }
}

void CVelmora::TagRClick(CScriptBlock& block, bool) {
  rclickEnabled = ParamSwitch(block, "allow");
  NoteSetting(kRClickEnabledField, block);
  if (const std::string* file = FindParam(block, "file")) {
    rclickFile = AdmittedSettingName(kRClickFileField, block, *file);
    NoteSetting(kRClickFileField, block);
  }
}

void CVelmora::TagSave(CScriptBlock& block, bool) {
  if (const std::string* file = FindParam(block, "file")) {
    // The game's scripts are found from the game folder.
    LearnCodeNamesOfAllScripts();
    FileWriteRefusal refusal;
    {
      // Slot saves are named in the save folder.
      CSaveFolderScope folder;
      refusal = JudgeParamFileWrite(block, "file", *file, false);
    }
    if (refusal == FileWriteRefusal::kNone)
      saveData->Save(*file, true, CSaveData::Writing::kNow, NamerOfParam(block, "file"));
  }
  saveData->SaveGlobalData(true);
}

void CVelmora::TagLoad(CScriptBlock& block, bool engineIssued) {
  // A load in a row after one from elsewhere is charged all it takes (foreignloads.h):
  // the write of the global data before it too, with its wait for the disk.
  std::optional<CForeignLoadClock::Scope> measured;
  std::optional<CForeignLoadClock::Wait> waiting;
  if (CForeignLoadWork* row = foreignLoads.LoadsInARow(TakenInputs())) {
    measured.emplace(foreignLoads.clock, row);
    waiting.emplace(foreignLoads.clock);
  }
  // The running game's global data must survive the load. The load reads it back at
  // once (from what was just saved), so the disk need not be waited for, but for the
  // write of it before.
  saveData->SaveGlobalData(true, CSaveData::Writing::kInBackground);
  waiting.reset();
  const std::string file = ParamText(block, "file");
  if (!IsInsideSaveFolder(file)) {
    Log(1, "%s: セーブフォルダの外を指すため、読み込みません。", file.c_str());
    return;
  }
  if (saveData->ReadSaveFile(file)) return;
  if (FindParam(block, "type")) TagTrans(block, engineIssued);
}

void CVelmora::TagUnison(CScriptBlock& block, bool) {
  const std::string file = ParamText(block, "file");
  LearnCodeNamesOfAllScripts();
  FileWriteRefusal refusal;
  {
    // The transfer's file is named in the save folder; one it may not write is not
    // asked of the server either.
    CSaveFolderScope folder;
    refusal = JudgeParamFileWrite(block, "file", file, false);
  }
  if (refusal != FileWriteRefusal::kNone) {
    const char* reason = "名前を式が決めたプレイヤーのデータのため、書き込みません";
    if (refusal == FileWriteRefusal::kCode) reason = "スクリプトやプログラムのファイルのため、書き込みません";
    if (refusal == FileWriteRefusal::kShipped)
      reason = "名前を式が決めたゲームのファイルのため、書き込みません";
    if (refusal == FileWriteRefusal::kRecord) reason = "書き込んだファイルの記録のため、書き込みません";
    variables->SetEngineString("s.result", platform::Utf8ToGameText(reason));
    return;
  }
  const std::string error =
      saveData->SyncSaveData(file, ParamText(block, "server"), ParamText(block, "appname"),
                             ParamText(block, "id"), ParamText(block, "pass"), NamerOfParam(block, "file"));
  if (error.empty()) return;
  Log(1, "%s(%d): [%s] %s", caret.file.c_str(), block.line, block.command.c_str(), error.c_str());
  variables->SetEngineString("s.result", error);
}

void CVelmora::TagReset(CScriptBlock&, bool) {
  saveData->SaveGlobalData(true);
  Init();
  // The new game's first picture fades in.
  stage->transitionMode = 1;
  std::shared_ptr<ILayer> layer = stage->transitionLayer;
  auto* tween =
      new TTween<int>([layer](int alpha) { layer->SetAlpha(alpha); }, 0, 255, kResetFadeMilliseconds, 0);
  transitionTween = RegisterTween(tween);
  layer->SetAlpha(0);
  tween->SetOnFinish([this] { EndTransition(); });
  SetState(TRANSITION);
}

void CVelmora::TagSlider(CScriptBlock& block, bool) {
  auto slider = std::make_unique<CUISlider>(stage->layerFactory, stage->surfaceFactory, stage->loaders.get());
  CUISlider::Params params;
  params["x"] = Atoi32(ParamText(block, "x"));
  params["y"] = Atoi32(ParamText(block, "y"));
  if (const std::string* width = FindParam(block, "width")) params["width"] = Atoi32(*width);
  if (const std::string* height = FindParam(block, "height")) params["height"] = Atoi32(*height);
  params["background_path"] = ParamText(block, "background_path");
  params["controller_path"] = ParamText(block, "controller_path");
  params["var_min"] = Atoi32(ParamText(block, "var_min"));
  params["var_max"] = Atoi32(ParamText(block, "var_max"));
  const std::string variable = ParamText(block, "var_name");
  params["var_now"] = variables->GetInt(variable);
  // Dragged later, it writes as its block would have: a slider of a save from elsewhere
  // changes none of the player's data.
  params["onslide"] = CUISlider::OnSlide([this, variable, load = block.foreignLoad](int32_t value) {
    WriteAsLoad(load, "slider", [&](CVelmoraVariables& store) { store.SetInt(variable, value); });
  });
  WeighedPictures pictures(PixelBudgetInForce());
  if (slider->Configure(params, pictures.Budget())) {
    if (pictures.PastBudget()) {
      LogPicturesPastBudget(block);
    } else {
      Log(1, "%s(%d): [%s] パラメータが不足しているか、間違っています。", caret.file.c_str(), block.line,
          block.command.c_str());
    }
    return;
  }
  // Storing under the id deletes a slider that had it.
  stage->sliders[ParamText(block, "id")] = std::move(slider);
}

void CVelmora::TagUiDel(CScriptBlock& block, bool) {
  stage->sliders.erase(ParamText(block, "id"));
}

}  // namespace velmora
