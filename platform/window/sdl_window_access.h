// The SDL window behind a window of the window layer, for the other seams of
// platform/ (a renderer creating its context, a video player). Never for classes/ or
// engine/.
#pragma once

#include "platform/window/window_types.h"

struct SDL_Window;

namespace velmora::platform {

// Null for a child window or a handle that is no live window.
SDL_Window* GetSdlWindow(WindowHandle window);

}  // namespace velmora::platform
