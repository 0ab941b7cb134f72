// The message loop with a frame pacer: every waiting message is handled first; when
// none waits, the pacer waits for the next frame, the frame is updated and, unless it
// is late, drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "classes/gui/cfps.h"

namespace velmora {

class CGameApplication {
 public:
  explicit CGameApplication(uint32_t rate) : fps_(std::make_unique<CFps>(rate)) {}
  virtual ~CGameApplication() = default;

  // Runs until the quit message; returns 0.
  virtual int32_t Run();
  virtual void OnFrame() = 0;
  virtual void OnDraw() = 0;

 protected:
  std::unique_ptr<CFps> fps_;
};

}  // namespace velmora
