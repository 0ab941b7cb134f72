// The program's entry point: the arguments become the one command-line text that the
// start-up code parses.
#include <string>
#include <vector>

#include "engine/commandline.h"
#include "engine/winmain.h"
#include "platform/window/window_types.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return velmora::WinMain(velmora::JoinCommandLine(arguments), velmora::platform::SW_SHOWNORMAL);
}
