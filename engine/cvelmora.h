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

namespace velmora {

class CInput;
class CMainWindow;

class CVelmora {
 public:
  enum STATUS {
    RUNNING = 0,
    CLICK_WAIT = 1,
    TRANSITION = 2,
    STOP = 3,
    WAIT = 4,
    HIDDEN = 5,
    BACKLOG = 6,
    VIDEO = 7,
    HTTP = 8,
    DIALOG = 9,
    HELD = 10,
    RESTORING = 11,
    EXIT = 12,
  };
  class CVelmoraKeyConfig;

  // The input singleton must exist: the key configuration takes it.
  explicit CVelmora(CMainWindow* window);
  ~CVelmora();

  // Puts the engine into the state of a fresh game; true on failure (the boot script
  // named by ini.Boot cannot be found).
  bool Init();
  void Update(uint32_t now);
  void Draw();
  STATUS GetStatus() const { return status_; }
  void SetState(STATUS status) { status_ = status; }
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

 private:
  CVelmora(const CVelmora&) = delete;
  CVelmora& operator=(const CVelmora&) = delete;

  CMainWindow* window_;
  STATUS status_ = RUNNING;
};

}  // namespace velmora
