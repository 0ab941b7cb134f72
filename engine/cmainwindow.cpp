/*
 * Runs the game as one window. OnCreate creates the window, the input state and the engine, in
 * that order, and starts the engine. Run's loop calls OnFrame to advance tweens, input and the
 * engine, and OnDraw to draw. OnMessage turns window messages into saves, resizes, fullscreen
 * toggles, wheel notches and screen-saver exits. Each way of closing posts WM_DESTROY, whose
 * handler autosaves unless the engine is already exiting.
 */
#include "engine/cmainwindow.h"

#include <new>
#include <stdexcept>

#include "classes/config/cdynamicvariables.h"
#include "classes/graphics/screenchanges.h"
#include "classes/gui/win32/cinput.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/stage/rendererchain.h"
#include "platform/charset/charset.h"
#include "platform/fonts/system_font.h"
#include "platform/messagebox/message_box.h"
#include "platform/window/window_system.h"

namespace velmora {

CMainWindow::CMainWindow() : CGameApplication(60) {}

CMainWindow::~CMainWindow() {
  // The handler captures this and uses engine_, so it is cleared before the engine goes; a display
  // lost during destruction then reaches no freed engine.
  platform::SetDisplayLostHandler(nullptr);
  engine_.reset();
}

bool CMainWindow::OnCreate(int32_t x, int32_t y, int32_t width, int32_t height, platform::IconHandle icon,
                           const std::string& className, const std::string& title, uint32_t style,
                           int32_t showCommand, platform::WindowHandle parent) {
  // A window for software drawing only: GL and its driver stay unloaded.
  platform::SetGlCapableWindows(!IsSoftwareRenderingForced());
  // Base creation reports failure as true, as OnCreate does, so the failure passes straight
  // through.
  if (CGameWindow::Create(x, y, width, height, icon, className, title, style, showCommand, parent))
    return true;
  CDynamicVariables* variables = CDynamicVariables::GetInstance();
  SetFixedAspectRatio(variables->GetBool("ini.FixedAspectRatio"));
  screenSaver_ = variables->GetBool("ini.ScreenSaver");
  input_ = CInput::Create(GetWindowHandle());
  engine_ = std::make_unique<CVelmora>(this);
  // A lost display ends the program at once: the game first keeps what a close keeps.
  platform::SetDisplayLostHandler([this] {
    if (engine_ && engine_->GetStatus() != CVelmora::EXIT) engine_->AutosaveOnClose();
  });
  if (engine_->IsSoftwareRendering()) {
    // The software renderer needs the requested size: a smaller window, clipped by the desktop,
    // fails start-up after a message.
    if (GetWidth() != width || GetHeight() != height) {
      platform::ShowMessageBox(
          GetWindowHandle(), platform::Utf8ToGameText("デスクトップ解像度が不足しているため起動できません。"),
          "", platform::MB_OK);
      return true;
    }
    // The software renderer cannot follow a size change.
    Reshape(x, y, width, height, GetStyle() & ~(platform::WS_MAXIMIZEBOX | platform::WS_THICKFRAME));
  }
  return engine_->Init();
}

int32_t CMainWindow::Run() {
  try {
    return CGameApplication::Run();
  } catch (const std::bad_alloc&) {
    // Unwinding has already freed what the failed work held, so the save below has some memory to
    // use.
    return EndForLackOfMemory();
  } catch (const std::length_error&) {  // a size no container can hold
    return EndForLackOfMemory();
  }
}

int32_t CMainWindow::EndForLackOfMemory() {
  try {
    // Saving may itself run out of memory; the message and the exit code follow either way.
    if (engine_) engine_->saveData->SaveGlobalData(true);
  } catch (const std::bad_alloc&) {
    // Nothing more can be saved.
  }
  platform::ShowMessageBox(GetWindowHandle(),
                           platform::Utf8ToGameText("メモリが不足したため、ゲームを終了します。"),
                           platform::Utf8ToGameText("エラー"), platform::MB_OK | platform::MB_ICONERROR);
  return kOutOfMemoryExit;
}

void CMainWindow::OnFrame() {
  if (!engine_) return;
  uint32_t now = fps_->GetTime();
  UpdateTweens(now);
  // While a dialog is up, the engine gets no input, so clicks meant for the dialog do not also
  // advance the game.
  if (engine_->GetStatus() != CVelmora::DIALOG && input_) input_->Update(now);
  engine_->Update(now);
  if (engine_->GetStatus() == CVelmora::EXIT) PostDestroy();
  // Skipping drops the frame wait, so frames run as fast as they can.
  fps_->SetNoWait(engine_->IsSkipping());
  platform::CloseIdleFontFaces();
}

void CMainWindow::OnDraw() {
  if (engine_) engine_->Draw();
}

void CMainWindow::PostDestroy() {
  platform::PostWindowMessage(GetWindowHandle(), platform::WM_DESTROY, 0, 0);
}

void CMainWindow::OnWheelDelta(int32_t delta) {
  // Fine-grained wheels and touchpads report parts of a notch: they add up to whole
  // notches. A turn the other way starts afresh.
  if ((delta > 0 && wheelRemainder_ < 0) || (delta < 0 && wheelRemainder_ > 0)) wheelRemainder_ = 0;
  wheelRemainder_ += delta;
  for (; wheelRemainder_ >= platform::WHEEL_DELTA; wheelRemainder_ -= platform::WHEEL_DELTA)
    if (input_) input_->OnWheel(true);
  for (; wheelRemainder_ <= -platform::WHEEL_DELTA; wheelRemainder_ += platform::WHEEL_DELTA)
    if (input_) input_->OnWheel(false);
}

bool CMainWindow::OnMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam, intptr_t& result) {
  using namespace platform;
  // The base always sees the message first; the return value below decides whether default
  // handling follows.
  CGameWindow::OnMessage(window, message, wParam, lParam, result);
  switch (message) {
    case WM_DESTROY:
      if (engine_ && engine_->GetStatus() != CVelmora::EXIT) engine_->AutosaveOnClose();
      PostQuitMessage(0);
      return false;
    case WM_PAINT:
      // The window lost its picture: the next frame shows it again.
      MarkScreenChanged();
      return true;
    case WM_SIZE:
      MarkScreenChanged();
      if (engine_) {
        // A restore re-places the text field; a maximize becomes fullscreen instead of a larger
        // window.
        if (wParam == SIZE_RESTORED)
          engine_->UpdateTextFieldPosition();
        else if (wParam == SIZE_MAXIMIZED)
          engine_->ToggleFullscreen();
      }
      return false;
    case WM_CLOSE:
      PostDestroy();
      return false;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (screenSaver_) PostDestroy();
      return false;
    case WM_SYSKEYDOWN:
      if (screenSaver_) PostDestroy();
      if (wParam == static_cast<uintptr_t>(VK_RETURN)) {
        if (engine_) engine_->ToggleFullscreen();
      } else if (wParam == static_cast<uintptr_t>(VK_F4)) {
        PostDestroy();
      }
      return false;
    case WM_MOUSEMOVE:
      if (screenSaver_) {
        CPoint point(LowWord(static_cast<uintptr_t>(lParam)), HighWord(static_cast<uintptr_t>(lParam)));
        // The first move sets the reference point, and any later move away from it exits. A
        // reference of exactly (0,0) counts as unset.
        if (referencePoint_.GetX() == 0 && referencePoint_.GetY() == 0)
          referencePoint_ = point;
        else if (point.GetX() != referencePoint_.GetX() || point.GetY() != referencePoint_.GetY())
          PostDestroy();
      }
      return false;
    case WM_MOUSEWHEEL:
      if (screenSaver_) PostDestroy();
      // The wheel amount is the signed high word, so the cast makes a downward turn negative.
      OnWheelDelta(static_cast<int16_t>(HighWord(wParam)));
      return false;
    default:
      return true;
  }
}

}  // namespace velmora
