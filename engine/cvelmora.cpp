#include "engine/cvelmora.h"

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cvelmorapackfile.h"
#include "classes/gui/win32/cinput.h"
#include "engine/cmainwindow.h"
#include "engine/cvelmorakeyconfig.h"

namespace velmora {

CVelmora::CVelmora(CMainWindow* window)
    : input(CInput::GetInstance()), keyConfig(std::make_unique<CVelmoraKeyConfig>()), window_(window) {
  keyConfig->AddDefaultRoles();
}

CVelmora::~CVelmora() = default;

bool CVelmora::Init() {
  caret = CCaret();
  CVelmoraPackFile boot;
  return boot.Open(CDynamicVariables::GetInstance()->GetString("ini.Boot").c_str());
}

void CVelmora::Update(uint32_t) {}

void CVelmora::Draw() {}

void CVelmora::AutosaveOnClose() {}

void CVelmora::UpdateTextFieldPosition() {}

void CVelmora::ToggleFullscreen() {
  if (IsSoftwareRendering() || !window_) return;
  window_->ToggleFullscreen();
  UpdateTextFieldPosition();
}

bool CVelmora::IsSoftwareRendering() const {
  CDynamicVariables* variables = CDynamicVariables::GetInstance();
  CDynamicVariables::StringMap arguments;
  if (!variables->Get("ApplicationArguments", arguments) && arguments.count("fsr")) return true;
  return variables->GetBool("ini.ForceSoftwareRender");
}

}  // namespace velmora
