// Reads any bytes as the archive of a slot save into a running engine with the load
// tag, then runs and draws frames as the game would go on: a save is outside data
// (players pass them around, the save transfer brings them over plain HTTP).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/fuzz/slot_save.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  using namespace velmora::fuzz;
  static TextStateEngine game(kSlotGame);
  static const bool prepared = (UseGameFolderForSaves(), true);
  (void)prepared;
  CVelmora* engine = game.engine();
  if (!engine) std::abort();

  {
    std::ofstream file(kSlotFile, std::ios::binary | std::ios::trunc);
    file.write(kSlotHeader.data(), static_cast<std::streamsize>(kSlotHeader.size()));
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  game.Tag("load", {{"file", kSlotFile}, {"type", "0"}});
  for (int frame = 0; frame < 3; ++frame) {
    game.RunFrames(1);
    engine->Draw();
  }
  // Whatever was loaded can be saved again and loaded once more.
  game.Tag("save", {{"file", "again.dat"}});
  game.Tag("load", {{"file", "again.dat"}});
  game.RunFrames(1);
  engine->Draw();
  return 0;
}
