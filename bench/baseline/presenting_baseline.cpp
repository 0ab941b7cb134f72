// The presenting baseline: the plainest SDL program that shows frames as the engine's
// renderers do, run beside the engine by tools/measure-frame-costs.py.
//   velmora_presenting_baseline gl|surface [milliseconds]
#include <cstdlib>
#include <cstring>

#include "platform/baseline/presenting_loop.h"

int main(int argc, char** argv) {
  velmora::platform::baseline::PresentingLoop loop;
  if (argc < 2 || (std::strcmp(argv[1], "gl") != 0 && std::strcmp(argv[1], "surface") != 0)) return 2;
  loop.gl = std::strcmp(argv[1], "gl") == 0;
  if (argc > 2) loop.milliseconds = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  return velmora::platform::baseline::Run(loop);
}
