// The engine object: one per process, created by the main window's create handler
// and deleted with the window.
//
// What exists so far is what the main window drives: construction (with the key
// configuration and its default roles), the start-up check of the boot script, the
// per-frame update and draw (empty frames for now), the state and skip queries, the
// close-time save, and the resize and fullscreen handling. The script engine, the stage
// and the other members are added here as their parts arrive; the main window keeps
// calling exactly these operations.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ccaret.h"
#include "engine/enginestatus.h"

namespace velmora {

class CInput;
class CMainWindow;

class CVelmora {
 public:
  using STATUS = EngineStatus::STATUS;
  static constexpr STATUS RUNNING = EngineStatus::RUNNING;
  static constexpr STATUS CLICK_WAIT = EngineStatus::CLICK_WAIT;
  static constexpr STATUS TRANSITION = EngineStatus::TRANSITION;
  static constexpr STATUS STOP = EngineStatus::STOP;
  static constexpr STATUS WAIT = EngineStatus::WAIT;
  static constexpr STATUS HIDDEN = EngineStatus::HIDDEN;
  static constexpr STATUS BACKLOG = EngineStatus::BACKLOG;
  static constexpr STATUS VIDEO = EngineStatus::VIDEO;
  static constexpr STATUS HTTP = EngineStatus::HTTP;
  static constexpr STATUS DIALOG = EngineStatus::DIALOG;
  static constexpr STATUS HELD = EngineStatus::HELD;
  static constexpr STATUS RESTORING = EngineStatus::RESTORING;
  static constexpr STATUS EXIT = EngineStatus::EXIT;
  using CCaret = velmora::CCaret;
  class CVelmoraKeyConfig;

  // The input singleton must exist: the key configuration takes it.
  explicit CVelmora(CMainWindow* window);
  ~CVelmora();

  // Puts the engine into the state of a fresh game; true on failure (the boot script
  // named by ini.Boot cannot be found).
  bool Init();
  void Update(uint32_t now);
  void Draw();
  STATUS GetStatus() const { return caret.GetStatus(); }
  // For now only the cursor's state changes.
  void SetState(STATUS status) { caret.SetStatus(status); }
  // Skipping is allowed and command or control skip is on.
  bool IsSkipping() const { return skipAllowed && (commandSkip || controlSkip); }
  // The window is being closed in any state but EXIT.
  void AutosaveOnClose();
  // The window reports a restored size.
  void UpdateTextFieldPosition();
  // Alt+Enter, or the window was maximised.
  void ToggleFullscreen();
  // The software renderer draws (forced by the switch fsr or ini.ForceSoftwareRender):
  // such a window must have the requested size and cannot be resized.
  bool IsSoftwareRendering() const;

  bool skipAllowed = true;
  bool commandSkip = false;
  bool controlSkip = false;
  CInput* input;
  std::unique_ptr<CVelmoraKeyConfig> keyConfig;
  CCaret caret;

 private:
  CVelmora(const CVelmora&) = delete;
  CVelmora& operator=(const CVelmora&) = delete;

  CMainWindow* window_;
};

}  // namespace velmora
