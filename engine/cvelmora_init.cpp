// Initialisation: the state of a freshly started game, kept apart from what lives as
// long as the engine (stage, key configuration, Lua host, compiled scripts, random
// sequence, already-read records).
#include "classes/config/cdynamicvariables.h"
#include "classes/string/mbstring.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "platform/charset/charset.h"

namespace velmora {
namespace {

constexpr uint16_t kLowestDebugPort = 1024;
constexpr uint16_t kHighestDebugPort = 49151;

}  // namespace

bool CVelmora::Init() {
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  std::string boot = settings->GetString("ini.Boot");

  if (ToLower(settings->GetString("ini.Charset")) == "utf-8") {
    charsetKind = CHARSET_UTF8;
    variables->SetCharset(CHARSET_UTF8);
  } else {
    charsetKind = CHARSET_SHIFT_JIS;
  }
  stage->encoding = charsetKind;
  // File names, window titles and the console convert from this character set.
  platform::SetGameCharsetKind(charsetKind);

  // A new game is the engine's own work, whatever block asked for it.
  CVelmoraVariables::Gate open(*variables, false);
  HideGlyph();
  SetAutoModeAllowed(false);
  SetSkipAllowed(true);
  autoModeIcons.clear();
  variables->Erase("");
  frameCallbacks.clear();
  macroFiles.assign(1, "macro.iet");
  trackAlreadyRead = true;
  lastBlockAlreadyRead = false;
  caret = CCaret(boot, 0);
  callStack.clear();
  // The local scopes belong to the calls just dropped; kept, they would shadow the
  // new game's variables for good.
  while (variables->CurrentScope()) variables->PopScope();
  deferredEventBlocks.clear();

  rclickRequested = false;
  hideRequested = false;
  backlogRequested = false;
  rclickEnabled = false;
  rclickFile = "rclick.iet";
  inRClick = false;
  rclickCallDepth = 0;
  autoSaveMode = 0;
  debugMode = settings->GetInt("ini.DebugMode");
  debugLevel = settings->GetInt("ini.DebugLevel");
  autoModeStopByClick = true;
  autoModeStopByStop = true;
  autoModeSyncSounds.clear();

  currentMessageLayerName.clear();
  messageLayerStack.clear();
  defaultFont = CFontProperty();
  fonts.clear();
  fonts[""] = {defaultFont};
  fonts["backlog"] = {defaultFont};
  charInTweens.clear();
  charOutTweens.clear();
  showTweens.clear();
  hideTweens.clear();
  inRuby = false;
  rubyText.clear();
  rubyBase.clear();
  hideEnabled = false;
  hideLayers.clear();
  backlogMessageLayer = "backlog";
  writeBacklog = true;
  backlogIncludeFont = true;
  backlogEnabled = false;
  backlogHideLayers.clear();
  backlogIcons.clear();
  glyphs.clear();

  FinishTween(transitionTween);
  transitionTween = 0;
  delete tweenSet;
  tweenSet = nullptr;
  tweenSetLayers.clear();
  tweenSetSync = false;
  pushHandlers.clear();
  for (CScriptBlock& block : eventBlocks) block = CScriptBlock();

  if (bgmTween != 0) AbortTween(bgmTween);
  if (bgmPreviousTween != 0) AbortTween(bgmPreviousTween);
  bgmHandle = 0;
  bgmPreviousHandle = 0;
  bgmTween = 0;
  bgmPreviousTween = 0;
  for (const auto& [id, tween] : seTweens) AbortTween(tween);
  seHandles.clear();
  seTweens.clear();
  // New managers stop every sound of the old ones.
  bgm = std::make_unique<CSoundManager>(soundPlayerFactory.get(), soundLoaders.get());
  se = std::make_unique<CSoundManager>(soundPlayerFactory.get(), soundLoaders.get());

  luaOnEnterFrame.clear();
  luaOnClickWaitIn.clear();
  luaOnClickWaitOut.clear();
  luaOnSave.clear();
  luaOnLoad.clear();
  settingMarks.Clear();
  refusedLuaHandlers_.clear();
  // Lua that a debug request posts may start the game over from inside the server's
  // poll: the old server and its actors go at the start of the next frame instead.
  if (debugServer) {
    std::shared_ptr<CServerSocket> server(std::move(debugServer));
    std::shared_ptr<CDebugActorFactory> factory(std::move(debugActorFactory));
    frameCallbacks.push_back([server, factory] {});
  }

  stage->root = std::make_shared<CVelmoraLayer>(stage->surfaceManager);
  for (const auto& [name, tweens] : stage->messageLayerTweens) {
    if (!stage->messageLayers.count(name)) continue;
    for (int32_t tween : tweens) AbortTween(tween);
  }
  stage->messageLayers.clear();
  stage->messageLayerTweens.clear();
  stage->AddMessageLayer("backlog", 0);
  stage->AddMessageLayer("", 0);
  stage->sliders.clear();

  variables->SetEngineInt("s.bgmvol", 1000);
  variables->SetEngineInt("s.sevol", 1000);
  variables->SetEngineInt("s.automodewait", 1000);
  saveData->ReadGlobalFile("saveg.dat");
  saveData->ReadGlobalFile("system.dat");
  RegisterSystemVariables();
  ApplyVolumes();
  saveData->ClearRecords();

  // Only the low 16 bits count, as the port is a 16-bit number.
  const uint16_t port = static_cast<uint16_t>(settings->GetInt("ini.DebugServer"));
  if (port >= kLowestDebugPort && port <= kHighestDebugPort) {
    debugActorFactory = std::make_unique<CDebugActorFactory>(this);
    debugServer = std::make_unique<CServerSocket>(debugActorFactory.get(), port);
  }

  if (LoadScript(boot)) return true;
  // A boot name given without ".iet" is found with it; the cursor must name the
  // script as it was loaded, or it would find no block to run.
  caret.file = boot;
  return false;
}

}  // namespace velmora
