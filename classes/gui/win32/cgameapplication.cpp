/*
 * Drains every waiting message through translate and dispatch before pacing, updating and drawing
 * a frame, so frames run only when the queue is empty.
 */
#include "classes/gui/win32/cgameapplication.h"

#include "platform/window/window_system.h"

namespace velmora {

int32_t CGameApplication::Run() {
  platform::Message message;
  for (;;) {
    if (platform::PeekWindowMessage(message, false)) {
      if (platform::GetWindowMessage(message) == 0) return 0;
      platform::TranslateWindowMessage(message);
      platform::DispatchWindowMessage(message);
      continue;
    }
    fps_->Wait();
    OnFrame();
    if (!fps_->IsLate()) OnDraw();
  }
}

}  // namespace velmora
