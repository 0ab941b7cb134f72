// Writes the seeds of slot_save_fuzz whose blocks cost far more than their bytes: saves
// from elsewhere whose work the game thread's clock must stop, or whose results would
// keep far more memory than the pictures they show, each small enough to replay in a
// fraction of a second once the engine bounds it.
//   make_slot_save_cost_seeds <tests/fuzz folder>
// Run by hand when the format or the games change; the files it writes are committed.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/fuzz/seeds/seed_archives.h"
#include "tests/fuzz/slot_save.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;
using namespace velmora::fuzz;

using Change = std::function<void(CVelmora&)>;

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

// Queues `blocks` to run in their order, on the cursor and on as many call frames of the
// game's as they need beyond what one queue holds: the innermost frame runs its queue
// first, then returns to the next.
void Queue(CVelmora& e, const std::vector<CScriptBlock>& blocks) {
  constexpr size_t kPerQueue = CCaret::kMaxQueuedBlocks;
  // The cursor runs on from its place once the frames above it returned.
  e.caret.SetStatus(CVelmora::RUNNING);
  const size_t queues = (blocks.size() + kPerQueue - 1) / kPerQueue;
  for (size_t q = queues; q-- > 0;) {
    const size_t begin = q * kPerQueue, end = std::min(blocks.size(), begin + kPerQueue);
    for (size_t i = begin; i < end; ++i) e.caret.queue.push_back(blocks[i]);
    if (q > 0) e.Call(kReturnScript, kReturnLabel);
  }
}

std::vector<CScriptBlock> Times(const CScriptBlock& block, int times) {
  return std::vector<CScriptBlock>(static_cast<size_t>(times), block);
}

// A plain layer of nearly the target's whole budget of pixels (SlotSaveWatch).
const CScriptBlock kLargeLayer =
    Block("lyc", {{"id", "big"}, {"width", "1500"}, {"height", "1500"}, {"color", "FF0000"}});
const CScriptBlock kNegative = Block("lyedit", {{"id", "big"}, {"mode", "negative"}});
// A print of a variable that the save holds.
const CScriptBlock kPrintText = Block("print", {{"data", "$text"}});
// A layer id of its own for each block that follows.
const CScriptBlock kNextNumber = Block("var", {{"name", "n"}, {"data", "$n+1"}});

// A group of `layers` layers of the screen's width, 64 x 86.
std::vector<CScriptBlock> Group(const std::string& group, int layers) {
  std::vector<CScriptBlock> blocks;
  for (int i = 0; i < layers; ++i)
    blocks.push_back(Block(
        "lyc",
        {{"id", group + ".s" + std::to_string(i)}, {"width", "64"}, {"height", "86"}, {"color", "FF0000"}}));
  return blocks;
}

// The group scaled to twice its width, by a property or by a tween: each layer in it then
// keeps a prepared copy of the screen's size, 64 x 48, beside its picture.
CScriptBlock Scaled(const std::string& group, bool byTween) {
  if (!byTween) return Block("lyprop", {{"id", group}, {"xscale", "200"}});
  return Block("lytween",
               {{"id", group}, {"param", "xscale"}, {"from", "200"}, {"to", "200"}, {"time", "10"}});
}

// Queued blocks that make `name` a text of `piece` doubled `times` times.
std::vector<CScriptBlock> Doubled(const std::string& name, const std::string& piece, int times) {
  std::vector<CScriptBlock> blocks = {Block("var", {{"name", name}, {"data", piece}})};
  for (int i = 0; i < times; ++i)
    blocks.push_back(Block("var", {{"name", name}, {"data", "$" + name + "+" + name}}));
  return blocks;
}

struct Seed {
  const char* name;
  Change change;
  // Too large to keep in the repository: made at build time into the made corpus.
  bool large = false;
};

}  // namespace

int main(int argc, char** argv) {
  // "--large <folder>" writes the large seeds into the folder (the build's made corpus);
  // "<tests/fuzz folder>" the others into its committed corpus.
  const bool large = argc == 3 && std::string(argv[1]) == "--large";
  if (argc != 2 && !large) {
    std::fprintf(stderr, "usage: %s <tests/fuzz folder> | --large <made corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string folder =
      large ? std::string(argv[2]) + "/" : std::string(argv[1]) + "/corpus/slot_save_fuzz/";
  const Seed seeds[] = {
      // Pixel edits of a large layer, each charged as a plain block by its bytes: queued...
      {"cost-queued-edits-of-a-large-layer",
       [](CVelmora& e) {
         e.saveData->layerRecords["big"] = {kLargeLayer};
         Queue(e, Times(kNegative, 400));
         RunOn(e);
       }},
      // ... and as the layer's records, which the load replays.
      {"cost-recorded-edits-of-a-large-layer",
       [](CVelmora& e) {
         std::vector<CScriptBlock>& records = e.saveData->layerRecords["big"];
         records = {kLargeLayer};
         for (int i = 0; i < 400; ++i) records.push_back(kNegative);
       }},
      // Screenshots of the whole screen, one after the other.
      {"cost-queued-screenshots",
       [](CVelmora& e) {
         Queue(e, Times(Block("takess"), 50000));
         RunOn(e);
       },
       true},
      // Fonts pushed, then as many page breaks, each of which kept a copy of the stack.
      {"cost-queued-fonts-and-page-breaks",
       [](CVelmora& e) {
         std::vector<CScriptBlock> blocks = Times(Block("font", {{"size", "20"}}), 4000);
         const std::vector<CScriptBlock> breaks = Times(Block("rp"), 4000);
         blocks.insert(blocks.end(), breaks.begin(), breaks.end());
         Queue(e, blocks);
         RunOn(e);
       }},
      // Small layers made and flipped by turns: the change after a flip copied the root's
      // children, the flip walked them all.
      {"cost-queued-changes-and-flips",
       [](CVelmora& e) {
         e.variables->SetString("n", "0");
         std::vector<CScriptBlock> blocks;
         for (int i = 0; i < 5000; ++i) {
           blocks.push_back(kNextNumber);
           blocks.push_back(
               Block("lyc", {{"id", "$n"}, {"width", "1"}, {"height", "1"}, {"color", "FF0000"}}));
           blocks.push_back(Block("flip"));
         }
         Queue(e, blocks);
         RunOn(e);
       }},
      // The game's own print, which no budget of the save weighs, of a text of a million
      // line feeds that the save's queued blocks double from one: no page height stops
      // them, the page's bound of lines does...
      {"cost-print-of-line-feeds",
       [](CVelmora& e) {
         e.Jump("main.iet", kPrintSavedLabel);
         for (const CScriptBlock& block : Doubled("saved_text", "\n", 20)) e.caret.queue.push_back(block);
         RunOn(e);
       }},
      // ... and a print of the save of letters in a kerning that never fills a line,
      // each scaled a hundred times, within a page's bounds: each keeps a prepared copy
      // of its glyph of the screen's size, which the budget of pixels weighs.
      {"cost-print-of-overlapping-letters",
       [](CVelmora& e) {
         for (const CScriptBlock& block : Doubled("text", "a", 14)) e.caret.queue.push_back(block);
         e.caret.queue.push_back(
             Block("font", {{"size", "8"}, {"kerning", "-60"}, {"xscale", "10000"}, {"yscale", "10000"}}));
         e.caret.queue.push_back(kPrintText);
         RunOn(e);
       }},
      // Layers whose scale each keeps a prepared copy of the screen's size, beside their
      // pictures: two groups of 350, scaled by a tween and by a property once their
      // pictures fill most of the budget of pixels (15 MB of its 16). The copies of
      // either group pass the budget; without the weight of the tween's scale, or of the
      // property's, the copies of that group are made and pass the budget with the game's
      // own pictures (4.3 MB beside 15 MB, past 16 MB and the game's 2 MB). A few hundred
      // blocks stay far within the budget of time on any machine.
      {"cost-scaled-small-layers",
       [](CVelmora& e) {
         std::vector<CScriptBlock> blocks = Group("t", 350);
         const std::vector<CScriptBlock> more = Group("p", 350);
         blocks.insert(blocks.end(), more.begin(), more.end());
         blocks.push_back(Scaled("t", true));
         blocks.push_back(Scaled("p", false));
         // Shown, so that drawing makes the copies.
         blocks.push_back(Block("flip"));
         Queue(e, blocks);
         RunOn(e);
       }},
      // Animations whose frame of the game's small picture, scaled far past the screen,
      // keeps a prepared copy as it shows.
      {"cost-scaled-animation-frames",
       [](CVelmora& e) {
         e.variables->SetString("n", "0");
         std::vector<CScriptBlock> blocks;
         for (int i = 0; i < 2000; ++i) {
           blocks.push_back(kNextNumber);
           blocks.push_back(Block("anime", {{"id", "$n"},
                                            {"mode", "init"},
                                            {"file", kSmallPicture},
                                            {"xscale", "10000"},
                                            {"yscale", "10000"}}));
         }
         Queue(e, blocks);
         RunOn(e);
       }},
      // A loop far shorter than a half-buffer, played by a block and stopped again: its
      // rounds play from what was kept, not from the sound read again and again.
      {"loop-of-a-short-sound",
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("splay", {{"file", kShortLoopSound}, {"loop", "1"}}));
         e.caret.queue.push_back(Block("sstop"));
         RunOn(e);
       }},
      // A loop of most of a half-buffer, recorded: each load starts it again, and its first
      // fill meets the end of the sound, where the window may close.
      {"loop-recorded-to-start-again",
       [](CVelmora& e) {
         e.saveData->musicRecorded = true;
         e.saveData->musicBlock = Block("splay", {{"file", kLongerLoopSound}, {"loop", "1"}});
       }},
  };
  // The games and what they put beside them lie in a temporary folder of the tool's.
  const test::TempDir root;
  const test::ScopedEnv temporaryRoot("TMPDIR", root.Native().c_str());
  std::filesystem::create_directories(folder);
  for (const Seed& seed : seeds) {
    if (seed.large != large) continue;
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
