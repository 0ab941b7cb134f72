// The screen tags: flip shows the back pages at once; trans shows them at once, by a
// cross-fade or by a rule wipe while the script waits; takess captures the screen and
// savess writes the capture as a PNG file in the save folder. None records anything
// for replay.
#include <algorithm>
#include <memory>
#include <string>

#include "classes/base/clong32.h"
#include "classes/file/cfilename.h"
#include "classes/graphics/csurface.h"
#include "classes/system/ctimer.h"
#include "classes/tween/ttween.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/stage/transitionpictures.h"
#include "engine/tags/tagparams.h"
#include "engine/tags/weighedpictures.h"

namespace velmora {
namespace {

// Far beyond any soft edge a rule has (256 levels), and far from overflowing the
// tween's range.
constexpr int32_t kMaxVague = 1 << 20;

}  // namespace

void CVelmora::TagFlip(CScriptBlock&, bool) {
  stage->Flip();
}

void CVelmora::TagTrans(CScriptBlock& block, bool) {
  const std::string type = ParamText(block, "type");
  if (type != "0" && type != "1" && type != "2") return;

  std::shared_ptr<CSurface> rule;
  if (type == "2") {
    rule = std::make_shared<CSurface>();
    WeighedPictures pictures(PixelBudgetInForce());
    if (stage->loaders->LoadFileWithin(rule, ParamText(block, "rule"), pictures.Budget())) {
      if (pictures.PastBudget()) {
        LogPicturesPastBudget(block);
        return;
      }
      Log(1, "%s(%d): エクスターナルトランジション用のルール画像が読み込めません。", caret.file.c_str(),
          block.line);
      return;
    }
    if (rule->GetPixelBits() != ISurface::PIXEL_A8) {
      Log(1,
          "%s(%d): エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。",
          caret.file.c_str(), block.line);
      return;
    }
  }

  // A transition still running ends here, with its wait, before the next one starts:
  // two tweens would flip and end the wait twice.
  if (IsTweenActive(transitionTween)) {
    AbortTween(transitionTween);
    EndTransition();
  }
  transitionTween = 0;

  if (type == "0") {
    stage->Flip();
    SetState(WAIT);
    caret.waitUntil = static_cast<int32_t>(CTimer::GetInstance()->GetTime());
    return;
  }

  const int32_t time = std::max(0, Atoi32(ParamText(block, "time")));
  TTween<int>* tween;
  if (type == "1") {
    stage->transitionMode = 1;
    std::shared_ptr<ILayer> layer = stage->transitionLayer;
    tween = new TTween<int>([layer](int alpha) { layer->SetAlpha(alpha); }, 0, 255, time, 0);
    transitionTween = RegisterTween(tween);
    layer->SetAlpha(0);
  } else {
    if (rule->GetWidth() == stage->GetWidth() && rule->GetHeight() == stage->GetHeight()) {
      stage->ruleSurface = rule;
    } else {
      stage->ruleSurface->Init(stage->GetWidth(), stage->GetHeight(), ISurface::PIXEL_A8, 0);
      TileSurface(stage->ruleSurface.get(), rule.get());
    }
    const int32_t vague = std::clamp(Atoi32(ParamText(block, "vague")), -kMaxVague, kMaxVague);
    stage->transitionMode = 2;
    stage->transitionVague = vague;
    stage->SetTransitionLevel(-vague);
    CStage* target = stage.get();
    tween = new TTween<int>([target](int level) { target->SetTransitionLevel(level); }, -vague, 255 + vague,
                            time, 0);
    transitionTween = RegisterTween(tween);
  }
  tween->SetOnFinish([this] { EndTransition(); });

  const std::string* input = FindParam(block, "input");
  bool cutShort = true;
  if (input && *input == "0") cutShort = false;
  if (input && *input == "2") cutShort = IsSkipping();
  SetState(cutShort ? TRANSITION : WAIT);
}

void CVelmora::TagTakeSs(CScriptBlock&, bool) {
  stage->TakeScreenShot();
}

void CVelmora::TagSaveSs(CScriptBlock& block, bool) {
  const std::string file = ParamText(block, "file");
  bool notAPicture = false;
  FileWriteRefusal refusal = FileWriteRefusal::kNone;
  LearnCodeNamesOfAllScripts();
  stage->SaveScreenShot(file, ParamInt(block, "width", stage->GetWidth()),
                        ParamInt(block, "height", stage->GetHeight()), &notAPicture,
                        NamerOfParam(block, "file"), &refusal);
  if (refusal != FileWriteRefusal::kNone) {
    LogRefusedFileWrite(block, file, refusal, false);
    return;
  }
  if (notAPicture) {
    Log(1, "%s(%d): %s: 画像ではないファイルのため、上書きしません。", caret.file.c_str(), block.line,
        file.c_str());
    return;
  }
  // A later lyc of the file must show the new picture, also by the name written.
  stage->surfaceManager->Uncache(file);
  if (CFileName(file).GetExtension().empty()) stage->surfaceManager->Uncache(file + ".png");
}

}  // namespace velmora
