// Writes the seeds of slot_save_fuzz that meet a bound of one block or of one picture
// of a save from elsewhere: a block whose counted work passes a block's own bound, and
// pictures whose second has no room left in the budget of pixels, which is refused from
// its header rather than decoded. Each is a save of the real engine, written by the
// engine's own writer after the state was made so, beside those of make_slot_save_seeds.
//   make_slot_save_bound_seeds <tests/fuzz folder>
// Run by hand when the format or the game change; the files it writes are committed.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "tests/fuzz/slot_save.h"
#include "tests/support/save_bombs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;
using namespace velmora::fuzz;

using Change = std::function<void(CVelmora&)>;

struct Seed {
  const char* name;
  Change change;
};

// The archive of a save of the target's game made after `change`, without the file's
// header.
std::string SavedArchive(const Change& change) {
  TextStateEngine game(kSlotGame);
  if (!game.engine()) return {};
  PrepareFolders();
  game.RunFrames(3);
  change(*game.engine());
  CSerializer state;
  game.engine()->saveData->WriteState(state, true);
  const CBinaryStream::CMemoryInfo* data = state.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

CScriptBlock Block(const std::string& command, const CScriptBlock::Params& params) {
  CScriptBlock block(command, 0);
  block.params = params;
  return block;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <tests/fuzz folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/corpus/slot_save_fuzz/";
  const Seed seeds[] = {
      // A queued block whose expression, kept by the save as a text, compares a text of
      // 256 KiB with itself 1,024 times: about 270 MiB of counted work, twice a
      // block's own bound, which the load's budget in time would let it do, and which
      // holds little memory.
      {"queued-compares-past-block-bound",
       [](CVelmora& e) {
         e.variables->SetString("a", std::string(size_t{256} << 10, 'x'));
         e.variables->SetString("e", test::RepeatedTerms("(a==a)", "+", 1024));
         e.caret.queue.push_back(Block("var", {{"name", "r"}, {"data", "$$e"}}));
         e.caret.SetStatus(CVelmora::RUNNING);
       }},
      // Two layer records of pictures of the game's, each taking most of the budget of
      // pixels: the second is refused from its header when the load replays them.
      {"records-pictures-past-the-budget",
       [](CVelmora& e) {
         for (int i = 0; i < 2; ++i) {
           const std::string id = "r" + std::to_string(i);
           e.saveData->layerRecords[id] = {Block("lyc", {{"id", id}, {"file", kLargePictures[i]}})};
         }
       }},
  };
  // The games and what they put beside them lie in a temporary folder of the tool's.
  const test::TempDir root;
  const test::ScopedEnv temporaryRoot("TMPDIR", root.Native().c_str());
  for (const Seed& seed : seeds) {
    const std::string archive = SavedArchive(seed.change);
    if (archive.empty()) {
      std::fprintf(stderr, "%s: the game did not start or save\n", seed.name);
      return 1;
    }
    const std::string input = MakeSlotInput({false, false, false, archive});
    std::ofstream(folder + seed.name, std::ios::binary)
        .write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  return 0;
}
