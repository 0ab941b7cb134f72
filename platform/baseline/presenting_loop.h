// The plainest program that shows frames the way the engine's two renderers do: the
// floor that the engine's idle cost, memory and start-up are measured against.
//
// Offers one loop over one window of SDL's: in GL mode a GL 3.3 context whose frame is
// a clear, a blit of a picture in a framebuffer object and a buffer swap (interval
// one); in surface mode a picture copied into the window's surface and shown. Frames
// are paced to absolute deadlines at 60 per second. Nothing else is loaded or done.
// Does not: read input beyond the close request, or draw anything but the one picture.
#pragma once

#include <cstdint>

namespace velmora::platform::baseline {

struct PresentingLoop {
  bool gl = false;  // else the window surface
  int32_t width = 800;
  int32_t height = 600;
  // How long to show frames; 0 until the window is closed.
  uint32_t milliseconds = 0;
};

// Runs the loop; the process's exit code: 0, or 1 when the window or context could not
// be made.
int Run(const PresentingLoop& loop);

}  // namespace velmora::platform::baseline
