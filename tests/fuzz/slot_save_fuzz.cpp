// Reads any bytes as the archive of a slot save into a running engine with the load
// tag, then runs and draws frames as the game would go on: a save is outside data
// (players pass them around, the save transfer brings them over plain HTTP).
//
// A save that reads "successfully" can still do harm, so after each input the target
// checks what a save must never do (slot_save_watch.h) and aborts, naming the
// property, when it happened.
#include <cstddef>
#include <cstdint>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "platform/file/native_file.h"
#include "tests/fuzz/reached.h"
#include "tests/fuzz/slot_save_watch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::fuzz;
  static SlotSaveWatch watch;
  if (!watch.startFinding().empty())
    FailInput("slot_save_fuzz", "the game's own save: " + watch.startFinding());
  watch.BeginInput();
  watch.ReadSave(std::string(reinterpret_cast<const char*>(data), size));
  // The slot file lay where the engine's load looks for it.
  const std::string saves = velmora::CDynamicVariables::GetInstance()->GetString("SaveDataPath");
  if (velmora::platform::GetFileInfo(saves + "\\" + kSlotFile).exists) MarkReached();
  const Finding finding = watch.EndInput();
  if (!finding.empty()) FailInput("slot_save_fuzz", finding);
  return 0;
}
