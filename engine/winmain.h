// The program's start and end.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Prepares the process, reads the settings, runs the main window's message loop and
// releases everything again. `commandLine` is the argument text without the program
// name. Returns 0, 1 when the main window or the boot script failed, or
// CMainWindow::kOutOfMemoryExit when memory ran out (after the game-wide data was
// saved).
int32_t WinMain(const std::string& commandLine, int32_t showCommand);

}  // namespace velmora
