#include "engine/cvelmora.h"

#include "classes/gui/win32/cinput.h"
#include "classes/sound/cdxsound.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmorakeyconfig.h"
#include "platform/localtime/local_time.h"

namespace velmora {

CVelmora::CVelmora(CMainWindow* window)
    : stage(std::make_unique<CStage>(window)),
      input(CInput::GetInstance()),
      keyConfig(std::make_unique<CVelmoraKeyConfig>()),
      variables(std::make_unique<CVelmoraVariables>()),
      backlog(std::make_shared<CBackLog>(this, 1)),
      saveData(std::make_unique<CSaveData>(this)),
      // Seeded once per engine: a reset continues the sequence.
      randomEngine(static_cast<uint32_t>(platform::CalendarNow())),
      glyphNode(std::make_shared<CVelmoraLayer>(stage->surfaceManager)),
      soundLoaders(std::make_unique<CSoundLoaders>(stage->fileFactory.get())),
      soundPlayerFactory(std::make_unique<CDxSoundFactory>()),
      http(std::make_unique<CVelmoraHttp>(this)),
      lua(std::make_unique<CLua>(this)),
      dialog(std::make_unique<CDialog>()) {
  FillTagTable();
  FillVarOperations();
  keyConfig->AddDefaultRoles();
  variables->AddQuote('\'');
  soundLoaders->Add(new CVorbisLoader());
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
  if (debugger) debugger->Send("EXIT", 5);
}

void CVelmora::Draw() {
  stage->Draw();
}

const CVelmora::Script* CVelmora::FindScript(const std::string& file) const {
  auto found = scripts.find(file);
  return found == scripts.end() ? nullptr : &found->second;
}

}  // namespace velmora
