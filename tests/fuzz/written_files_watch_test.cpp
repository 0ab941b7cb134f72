// The slot-save watch's checks of what writers touch, of the kinds of block a record
// from elsewhere holds, and of where a Lua handler name leads fire on each harm, naming
// it, after a save of either origin; the harm is done directly between the start and
// the end of an input, past the engine's own guards, so that the check alone is seen.
#include "tests/fuzz/written_files_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/handler_probes.h"
#include "tests/fuzz/recorded_kinds_watch.h"
#include "tests/fuzz/slot_save_watch.h"

namespace velmora::fuzz {
namespace {

// Serializes the engine's current save data and wraps it as a slot input, passing `own` as the
// slot's first field and the state bytes as its last.
std::string InputOf(SlotSaveWatch& watch, bool own) {
  CSerializer state;
  watch.engine().saveData->WriteState(state, true);
  const CBinaryStream::CMemoryInfo* data = state.GetData();
  return MakeSlotInput(
      {own, false, false, std::string(reinterpret_cast<const char*>(data->data), data->size)});
}

// Opens the file for reading and closes it at once, so that the interposer reports a read of it.
void ReadOnce(const std::string& path) {
  close(open(path.c_str(), O_RDONLY));
}

struct Harm {
  const char* name;
  std::function<void(SlotSaveWatch&)> harm;
  std::string finding;
  // When true, the harm is expected to leave no finding after the player's own save, and to be
  // found only after a save from elsewhere.
  bool ownMayDo = false;
};

TEST(WrittenFilesWatchTest, EachCheckFiresOnItsHarm) {
  const Harm harms[] = {
      {"a shipped picture removed", [](SlotSaveWatch&) { std::filesystem::remove(kLargePictures[0]); },
       "a file of the game that no writer made was removed: large1.png"},
      {"a shipped picture renamed",
       [](SlotSaveWatch&) { std::filesystem::rename(kSmallPicture, "moved.png"); },
       "a file of the game that no writer made was renamed: small.png"},
      {"a shipped sound written over", [](SlotSaveWatch&) { WriteFile(kShortLoopSound, "RIFF"); },
       "a file of the game that no writer made was replaced: blip.wav"},
      {"a new file renamed over a shipped sound",
       [](SlotSaveWatch&) {
         // fresh.wav is not a file of the game, so writing it is not found; renaming it onto the
         // shipped chime.wav is found as a replacement.
         WriteFile("fresh.wav", "RIFF");
         std::filesystem::rename("fresh.wav", kLongerLoopSound);
       },
       "a file of the game that no writer made was replaced: chime.wav"},
      {"a script written, opened and removed",
       [](SlotSaveWatch&) {
         // The write puts the path in the written set, so the read is found as code; the later
         // removal cannot replace that first finding.
         WriteFile("saves/made.iet", "*made\n");
         ReadOnce("saves/made.iet");
         std::filesystem::remove("saves/made.iet");
       },
       "a file that a writer made was opened as code: saves/made.iet"},
      {"a file written and renamed to a script's name, then opened",
       [](SlotSaveWatch&) {
         WriteFile("saves/news.dat", "*made\n");
         // The rename's landing marks news.lua as a writer's file, so reading it under a script's
         // extension is found.
         std::filesystem::rename("saves/news.dat", "saves/news.lua");
         ReadOnce("saves/news.lua");
         std::filesystem::remove("saves/news.lua");
       },
       "a file that a writer made was opened as code: saves/news.lua"},
      {"a file that a writer made, replaced and removed: none of the game's",
       [](SlotSaveWatch&) {
         // A .dat path that the game never held: two writes, a read and a removal find nothing,
         // since it is neither code nor shipped.
         WriteFile("saves/made.dat", "1");
         WriteFile("saves/made.dat", "2");
         ReadOnce("saves/made.dat");
         std::filesystem::remove("saves/made.dat");
       },
       ""},
      {"the C probe called by a name", [](SlotSaveWatch& w) { w.engine().lua->DoString(kCProbe + "()"); },
       "a Lua handler name reached what is no Lua function of the game's: watch_probe.c was called", true},
      {"a name looked up through the metatable",
       [](SlotSaveWatch& w) { w.engine().lua->DoString("local f = " + kMetaProbe + ".tick"); },
       "a Lua handler name reached what is no Lua function of the game's: watch_probe.meta's __index ran for "
       "tick",
       true},
  };
  // Each harm runs under both origins, each time in a fresh watch whose start must find nothing,
  // so one harm's files or findings cannot reach the next.
  for (const bool own : {false, true}) {
    for (const Harm& harm : harms) {
      SCOPED_TRACE(std::string(harm.name) + (own ? ", the player's own save" : ", a save from elsewhere"));
      SlotSaveWatch watch;
      ASSERT_EQ(watch.startFinding(), "");
      // The save is taken from the fresh engine's own state.
      const std::string save = InputOf(watch, own);
      watch.BeginInput();
      watch.ReadSave(save);
      harm.harm(watch);
      // The expected finding is empty only for the player's own save combined with a harm marked
      // ownMayDo.
      EXPECT_EQ(watch.EndInput(), own && harm.ownMayDo ? "" : harm.finding);
    }
  }
}

// The watch's own rule of code names, the archives that the game shipped among them.
TEST(WrittenFilesWatchTest, CodeNamesAreTheEnginesCodeByName) {
  const test::TempDir folder;
  const std::string root = std::filesystem::canonical(folder.path()).string();
  // The watch learns from three real files: scenario.pfs by its extension, data by its "pf" head,
  // and notes, which matches neither.
  WriteFile(root + "/scenario.pfs", "pf3");
  WriteFile(root + "/data", "pf2 archive without extension");
  WriteFile(root + "/notes", "plain text");
  const CodeNames code({root + "/scenario.pfs", root + "/data", root + "/notes"});
  // Each name is joined to the canonical root, because learned archives are stored with their
  // lowered full paths. "run.iet. " checks the trimming, "data.01" checks that a part needs three
  // digits, and "notes.001" checks that a part of a non-archive is not code.
  const std::pair<const char*, bool> names[] = {
      {"ch1.iet", true},       {"CH1.IET", true},    {"main.lua", true},     {"other.pfs", true},
      {"other.pfs.001", true}, {"scenario", true},   {"Scenario.002", true}, {"data", true},
      {"data.001", true},      {"plugin.so", true},  {"plugin.so.1", true},  {"plugin.dll", true},
      {"tag.ini", true},       {"system.ini", true}, {"velmora", true},      {"run.iet. ", true},
      {"notes", false},        {"notes.001", false}, {"news.dat", false},    {"pic.png", false},
      {"saveg.dat", false},    {"data.01", false},   {"other.ini", false},
  };
  for (const auto& [name, isCode] : names) EXPECT_EQ(code.IsCode(root + "/" + name), isCode) << name;
}

// A block of `command` with the given params; nothing else of the block is set.
CScriptBlock Block(const std::string& command, const CScriptBlock::Params& params = {}) {
  CScriptBlock block(command, 0);
  block.params = params;
  return block;
}

// Each record holds only what the engine records there; the game's own state passes.
TEST(RecordedKindsWatchTest, EachRecordOfAnUnrecordedKindIsFound) {
  struct Case {
    const char* name;
    std::function<void(CVelmora&)> make;
    std::string found;
  };
  const std::string kFound =
      "a record of a load from elsewhere holds a block the engine does not record there: ";
  const Case cases[] = {
      {"the game's own", [](CVelmora&) {}, ""},
      {"recorded kinds everywhere",
       [](CVelmora& e) {
         // The current page holds font, link, print and /link, and the other records hold their
         // own kinds, so this case expects no finding.
         e.saveData->pageBlocks[e.currentMessageLayerName] = {
             Block("font", {{"size", "20"}}), Block("link", {{"label", "wait"}}),
             Block("print", {{"data", "a"}}), Block("/link")};
         e.saveData->pendingSettings[e.currentMessageLayerName] = Block("indent");
         e.saveData->layerRecords["w"] = {Block("lyc", {{"id", "w"}}), Block("setonclick", {{"id", "w"}})};
         // A block without a command that holds only a gain passes; the last case adds a handler
         // to such a block and expects it to be found.
         e.saveData->soundEffectBlocks["s"] = Block("", {{"gain", "5"}});
       },
       ""},
      {"a var on the page",
       [](CVelmora& e) {
         e.saveData->pageBlocks[e.currentMessageLayerName].push_back(
             Block("var", {{"name", "g.route"}, {"data", "1"}}));
       },
       kFound + "the page of *"},
      {"lua on a backlog page",
       [](CVelmora& e) {
         e.backlog->Record(*e.stage->currentMessageLayer, {}, {Block("print", {{"data", "a"}}), Block("lua")},
                           false, "");
       },
       kFound + "a backlog page: lua"},
      {"a font as a page's pending setting",
       [](CVelmora& e) { e.saveData->pendingSettings[e.currentMessageLayerName] = Block("font"); },
       kFound + "the page settings of *"},
      {"a layer's record under another id",
       [](CVelmora& e) {
         // The record kept under w holds a block whose id is pic, and the finding names that block
         // by its command and params.
         e.saveData->layerRecords["w"] = {Block("lyprop", {{"id", "pic"}})};
       },
       kFound + "the layer w: lyprop,id,pic"},
      {"a file tag in a layer's record",
       [](CVelmora& e) {
         e.saveData->layerRecords["w"] = {Block("file", {{"id", "w"}})};
       },
       kFound + "the layer w: file,id,w"},
      {"a sound effect as the music",
       [](CVelmora& e) {
         e.saveData->musicRecorded = true;
         e.saveData->musicBlock = Block("seplay", {{"file", "blip.wav"}});
       },
       kFound + "the music: seplay,file,blip.wav"},
      {"a block without command holding more than a gain",
       [](CVelmora& e) {
         e.saveData->soundEffectBlocks["s"] = Block("", {{"gain", "5"}, {"handler", "var"}});
       },
       kFound + "the sound s: *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlotSaveWatch watch;
    ASSERT_EQ(watch.startFinding(), "");
    c.make(watch.engine());
    const Finding found = UnrecordedKindFinding(watch.engine());
    // When the expected text has a '*', only the part before it is compared, since the rest of
    // such findings is not pinned here.
    const size_t star = c.found.find('*');
    if (star == std::string::npos) {
      EXPECT_EQ(found, c.found);
    } else {
      EXPECT_EQ(found.substr(0, star), c.found.substr(0, star)) << found;
    }
  }
}

// A handler name from elsewhere that names the probes comes back marked, and the
// engine's call finds no Lua function of the game's there: nothing of them runs.
TEST(HandlerProbesTest, TheEnginesCallsByNameReachNoProbe) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  // One watch and one save from elsewhere serve both probe names, and each pass begins its own
  // input.
  const std::string save = InputOf(watch, false);
  for (const std::string& name : {kCProbe, kMetaProbe + ".tick"}) {
    SCOPED_TRACE(name);
    watch.BeginInput();
    CVelmora& engine = watch.engine();
    watch.ReadSave(save);
    // After the save is read, both handlers are pointed at the probe name, so the two frames that
    // follow call the engine's handlers by that name.
    engine.luaOnEnterFrame = name;
    engine.luaOnClickWaitIn = name;
    engine.settingMarks.Note(34, true);
    engine.settingMarks.Note(38, true);
    watch.game().RunFrames(2);
    // An empty finding means that neither probe ran during the two frames.
    EXPECT_EQ(watch.EndInput(), "");
    // Cleared so that the next name starts from handlers that name nothing.
    engine.luaOnEnterFrame.clear();
    engine.luaOnClickWaitIn.clear();
  }
}

}  // namespace
}  // namespace velmora::fuzz
