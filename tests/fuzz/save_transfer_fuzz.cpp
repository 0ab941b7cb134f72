// Any replies of a save-transfer server (to the information, download and upload
// requests, mode=info, mode=down and the upload's POST), paced as the input says, to
// the `unison` tag's transfer of a slot save: the server is outside, and whatever it
// sends, the transfer must end within its deadline, take no more of a reply than its
// bounds, and write a save only when a load would read it whole (transfer_watch.h).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "engine/savedata/csavedata.h"
#include "platform/clock/clock.h"
#include "tests/fuzz/reached.h"
#include "tests/fuzz/reply_player.h"
#include "tests/fuzz/transfer_input.h"
#include "tests/fuzz/transfer_watch.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;
using namespace velmora::fuzz;

constexpr char kTarget[] = "save_transfer_fuzz";
constexpr char kSlotFile[] = "save1.dat";

// The game and save folders, made once for the process.
class TransferFolders {
 public:
  TransferFolders() {
    std::filesystem::create_directories(folder_.path() / "game");
    CDynamicVariables::GetInstance()->Set("SaveDataPath", folder_.Game("save"));
    CDynamicVariables::GetInstance()->Set("GameDataPath", folder_.Game("game"));
  }

  // The save folder as an input begins: the player's save with its time, or nothing.
  void Begin(bool localSave) const {
    std::filesystem::remove_all(folder_.path() / "save");
    std::filesystem::create_directories(folder_.path() / "save");
    if (!localSave) return;
    folder_.Write(Slot(), SmallSlotSave("the player's own"));
    folder_.SetModifiedTime(Slot(), kLocalTime);
  }

  std::optional<std::string> Save() const {
    if (!std::filesystem::is_regular_file(folder_.path() / Slot())) return std::nullopt;
    return folder_.Read(Slot());
  }

 private:
  static std::string Slot() { return std::string("save/") + kSlotFile; }

  test::TempDir folder_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TransferFolders folders;
  const TransferInput input = ReadTransferInput(data, size);
  folders.Begin(input.localSave);

  TransferOutcome outcome;
  outcome.saveBefore = folders.Save();
  {
    platform::ScopedFakeClock clock;
    ReplyPlayer server(clock, input.replies);
    MarkReached();
    const uint32_t start = clock.Milliseconds();
    CSaveData::SyncSaveData(kSlotFile, "http://127.0.0.1:8080/sync.php", "game", "player", "secret");
    outcome.milliseconds = clock.Milliseconds() - start;
    outcome.connections = server.connections();
  }
  outcome.metered = test::AllocationMeter::Available();
  outcome.saveAfter = folders.Save();
  const Finding finding = JudgeTransfer(outcome);
  if (!finding.empty()) FailInput(kTarget, finding);
  return 0;
}
