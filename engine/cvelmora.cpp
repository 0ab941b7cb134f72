#include "engine/cvelmora.h"

#include <string>

#include "classes/file/codefiles.h"
#include "classes/file/writtencodenotes.h"
#include "classes/file/writtenfiles.h"
#include "classes/file/writtenlibrarycheck.h"
#include "classes/gui/win32/cinput.h"
#include "classes/sound/cdxsound.h"
#include "classes/string/sametext.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmorakeyconfig.h"
#include "platform/localtime/local_time.h"
#include "platform/sleep/sleep.h"

namespace velmora {

CVelmora::CVelmora(CMainWindow* window)
    : stage(std::make_unique<CStage>(window)),
      input(CInput::GetInstance()),
      keyConfig(std::make_unique<CVelmoraKeyConfig>()),
      variables(std::make_unique<CVelmoraVariables>()),
      backlog(std::make_shared<CBackLog>(this)),
      saveData(std::make_unique<CSaveData>(this)),
      // Seeded once per engine: a reset continues the sequence.
      randomEngine(static_cast<uint32_t>(platform::CalendarNow())),
      glyphNode(std::make_shared<CVelmoraLayer>(stage->surfaceManager)),
      soundLoaders(std::make_unique<CSoundLoaders>(stage->fileFactory.get())),
      // A save from elsewhere's sounds are weighed against its load's bounds.
      soundPlayerFactory(std::make_unique<CDxSoundFactory>(
          StopCheck(),
          [this](uint64_t bytes, std::shared_ptr<void>& held) { return AdmitsSoundPlayer(bytes, held); })),
      http(std::make_unique<CVelmoraHttp>(this)),
      lua(std::make_unique<CLua>(this)),
      dialog(std::make_unique<CDialog>()) {
  // What an earlier engine's game taught the test of code is not this game's.
  ForgetLearnedCodeNames();
  // Opened by the start-up already; an engine made in another game folder takes that
  // folder's record, which the learning of the shipped archives below asks.
  CWrittenFiles::Instance().OpenForGame();
  // Its archives are: the names that reach them are code before any script names them.
  LearnShippedArchives();
  ForgetWrittenCodeRefusals(false);
  InstallWrittenLibraryCheck();
  stage->randomEngine = &randomEngine;
  stage->loaders->SetStopCheck(StopCheck());
  stage->workStop = StopCheck();
  // A frame of many layers gives way to a request to end the program.
  stage->drawStop = StopCheck();
  // A long text gives way as a long picture decode does: to a request to end the
  // program, and to the budget of a block from elsewhere that makes it.
  stage->textStopCheck = StopCheck();
  for (const auto& [name, entry] : stage->messageLayers) entry.layer->SetStopCheck(stage->textStopCheck);
  FillTagTable();
  FillVarOperations();
  keyConfig->AddDefaultRoles();
  variables->AddQuote('\'');
  auto* vorbis = new CVorbisLoader();
  // A save from elsewhere's sounds are weighed against its load's budget.
  vorbis->SetSetupAdmission([this](const VorbisSetupCost& cost, std::shared_ptr<void>& held) {
    return AdmitsSoundSetup(cost, held);
  });
  soundLoaders->Add(vorbis);
  soundLoaders->Add(new CWaveLoader());
  bgm = std::make_unique<CSoundManager>(soundPlayerFactory.get(), soundLoaders.get());
  se = std::make_unique<CSoundManager>(soundPlayerFactory.get(), soundLoaders.get());
}

CVelmora::~CVelmora() {
  scripts.clear();
  // No fade of a sound may outlive the engine and the managers whose members it sets.
  AbortTween(bgmTween);
  AbortTween(bgmPreviousTween);
  for (const auto& [id, tween] : seTweens) AbortTween(tween);
  // Nor the fade of a transition, which ends it on this engine.
  AbortTween(transitionTween);
  if (debugger) SayGoodbyeToDebugger();
  ForgetWrittenCodeRefusals(true);
}

uint64_t CVelmora::TakenInputs() const {
  return input ? input->TakenPresses() : 0;
}

void CVelmora::ReplaceVariables(std::unique_ptr<CVelmoraVariables> loaded) {
  if (blockMetersInUse_ != 0) replacedVariables_.push_back(std::move(variables));
  variables = std::move(loaded);
}

void CVelmora::SayGoodbyeToDebugger() {
  if (debugMode == 2 && !pendingDebuggerLog.empty()) {
    const std::string lines = pendingDebuggerLog.Take();
    debugger->Send(lines.c_str(), static_cast<uint32_t>(lines.size() + 1));
  }
  debugger->Send("EXIT", 5);
  // While the debugger still owes a reply, the last lines and "EXIT" only wait in the
  // queue: a first frame that drew slowly can end the game before that reply came.
  // A debugger that answers nothing more is given up after a second.
  constexpr int kGiveUpMs = 1000;
  for (int waited = 0; debugger->GetQueuedCount() != 0 && waited < kGiveUpMs; ++waited) {
    platform::SleepFor(1);
    if (debugger->Update()) break;
  }
}

void CVelmora::Draw() {
  // The text field has no window of its own to show: it is drawn over the picture.
  ISurface* field = textField ? textField->GetPicture() : nullptr;
  stage->ShowControl(field, field ? textField->GetX() : 0, field ? textField->GetY() : 0,
                     field ? textField->GetPictureVersion() : 0);
  stage->Draw();
}

const CVelmora::Script* CVelmora::FindScript(const std::string& file) const {
  auto found = scripts.find(file);
  return found == scripts.end() ? nullptr : &found->second;
}

const CVelmora::Script* CVelmora::CursorScript() {
  if (caret.file.empty()) return nullptr;
  if (!cursorScript_.script || cursorScript_.listSize != scripts.size() ||
      !SameText(cursorScript_.file, caret.file)) {
    cursorScript_.script = FindScript(caret.file);
    cursorScript_.file = caret.file;
    cursorScript_.listSize = scripts.size();
    cursorScript_.held = cursorScript_.script ? &heldBlocks_[caret.file] : nullptr;
    cursorScript_.labels = FindLabels(caret.file);
    cursorScript_.read = nullptr;
  }
  return cursorScript_.script;
}

std::set<int32_t>& CVelmora::CursorReadBlocks() {
  if (!cursorScript_.read || cursorScript_.readGeneration != readBlocks.Generation()) {
    cursorScript_.read = &readBlocks[caret.file];
    cursorScript_.readGeneration = readBlocks.Generation();
  }
  return *cursorScript_.read;
}

const CVelmora::LabelTable* CVelmora::FindLabels(const std::string& file) const {
  auto found = labels.find(file);
  return found == labels.end() ? nullptr : &found->second;
}

CVelmora::HeldBlock* CVelmora::CursorHeldBlock(const Script* script) {
  if (!script || caret.index < 0 || static_cast<size_t>(caret.index) >= script->size()) return nullptr;
  std::vector<HeldBlock>& held = *cursorScript_.held;
  if (held.size() < script->size()) held.resize(script->size());
  return &held[caret.index];
}

}  // namespace velmora
