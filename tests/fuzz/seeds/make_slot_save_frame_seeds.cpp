// Writes the seeds of slot_save_fuzz whose records and pages cost little to load and
// much in every frame after it: layers that a tween turns, backlog pages of a text area
// far past the screen that a view shows, sounds held at once, and a cursor on the game's
// load of the save itself. Each is a save of the real engine, written by the engine's
// own writer after the state was made so, beside those of make_slot_save_seeds.
//   make_slot_save_frame_seeds <tests/fuzz folder>
// Run by hand when the format or the game change; the files it writes are committed.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "tests/fuzz/seeds/seed_archives.h"
#include "tests/fuzz/slot_save.h"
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

// "0042": names that sort as the records replay.
std::string Numbered(int i, int digits) {
  std::string name = std::to_string(i);
  return std::string(static_cast<size_t>(digits) - std::min(name.size(), static_cast<size_t>(digits)), '0') +
         name;
}

// A full-width text of `characters` characters, as the game prints.
std::string Text(int characters) {
  const std::string cycle[] = {"\x82\xa0", "\x82\xa2", "\x82\xa4", "\x82\xa6", "\x82\xa8"};
  std::string text;
  for (int i = 0; i < characters; ++i) text += cycle[i % 5];
  return text;
}

// Layer records of the game's picture under one group, each drawing the whole screen of
// the game (64 x 48). The queue turns the group by a tween for good, which makes drawing
// prepare every layer's copy anew at every frame, and flips. 950 of them: the frame's
// area of their turn passes the bound of a load (48 screens of 800 x 600) by a tenth,
// and their copies still fit the budget of pixels (a turned layer keeps a copy of the
// screen on either page), which would otherwise stop the tween first.
void LayersTurnedByATween(CVelmora& e) {
  constexpr int kLayers = 950;
  for (int i = 0; i < kLayers; ++i) {
    const std::string id = "t." + Numbered(i, 4);
    e.saveData->layerRecords[id] = {Block("lyc", {{"id", id}, {"file", kGamePicture}})};
  }
  e.caret.queue.push_back(Block(
      "lytween",
      {{"id", "t"}, {"param", "rotate"}, {"from", "0"}, {"to", "360"}, {"time", "1000"}, {"loop", "-1"}}));
  e.caret.queue.push_back(Block("flip"));
  RunOn(e);
}

// Backlog pages of a text area of 16,000 x 16,000 pixels, each a print of 4,000
// characters, every page's box (0,0)-(0,0) so that every page meets the screen; the
// queue binds the backlog's view and flips.
void BacklogPagesInView(CVelmora& e) {
  constexpr int kPages = 24;
  const CScriptBlock font = Block("font", {{"size", "12"}, {"width", "16000"}, {"height", "16000"}});
  const CScriptBlock print = Block("print", {{"data", Text(4000)}});
  CFontProperty large;
  large.face = "cells";
  large.size = 12;
  large.width = 16000;
  large.height = 16000;
  CTextLayer& layer = *e.stage->currentMessageLayer;
  layer.GetProperty() = large;
  layer.Clear();
  e.backlog->Clear();
  for (int page = 0; page < kPages; ++page)
    e.backlog->Record(layer, CFontStack{large}, {font, print}, true, "");
  e.caret.queue.push_back(Block("backloglayer", {{"bind", "1"}}));
  e.caret.queue.push_back(Block("flip"));
  RunOn(e);
}

// Looped effects of one of the game's sounds under ids of their own, which every load
// starts again.
Change LoopedEffects(const std::string& file, int count) {
  return [file, count](CVelmora& e) {
    for (int i = 0; i < count; ++i) {
      const std::string id = "e" + Numbered(i, 3);
      e.saveData->soundEffectBlocks[id] = Block("seplay", {{"id", id}, {"file", file}, {"loop", "1"}});
    }
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <tests/fuzz folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/corpus/slot_save_fuzz/";
  const Seed seeds[] = {
      {"records-layers-turned-by-a-tween", LayersTurnedByATween},
      {"records-backlog-pages-in-view", BacklogPagesInView},
      // Sounds whose buffers, 1.15 MB each, pass the budget of what a load keeps before
      // their count...
      {"records-sounds-past-the-memory", LoopedEffects(kHighRateSound, 40)},
      // ... and sounds of 0.2 MB each that pass the count first.
      {"records-sounds-past-the-count", LoopedEffects(kLongerLoopSound, 100)},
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
