// Changes to what the screen shows that the stage's drawing pass cannot see for
// itself. The stage draws and presents a frame only when the layers it would draw, or
// how it would draw them, differ from the frame shown last; whatever changes the
// picture in another way says so here: pixels written into a picture that is already
// shown (a frame animation's or a movie's next picture), the window exposed or
// resized, the device's picture lost. A movie calls MarkScreenChanged for each new
// picture it shows while it plays. Game thread only.
#pragma once

#include <cstdint>

namespace velmora {

// The next frame is drawn and presented whatever the layers look like.
void MarkScreenChanged();
// Counts the marks: a frame that saw another count than the last one drew is drawn.
uint64_t GetScreenChangeCount();

}  // namespace velmora
