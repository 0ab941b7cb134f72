// A record that a block from elsewhere makes or changes keeps that it came from
// elsewhere in the saves the engine writes afterwards, whatever record it folds into:
// the layers' records (lyprop, the resting place of a tween, a disabled event), the
// music, the sound effects, the pages and their settings. The test walks the engine's
// own tag table, so that a tag added later without a case fails: each tag runs as a
// block of a load from elsewhere over a game that holds records of its own, the
// player saves, and every record that the tag made or changed carries the mark in that
// save, read back as a load reads it; run as the game's own, the same tag leaves those
// records the player's. The music record that a handler from elsewhere changes, and
// the game's own volume change, are tested apart, through a whole load.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/stagedgamestate.h"
#include "platform/audio/audio_system.h"
#include "platform/shell/shell_open.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/image_writers.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Params = CScriptBlock::Params;

// The runs of every tag of the engine's table: the parameters of each run. A tag that
// records nothing still has its case, run as any other.
const std::map<std::string, std::vector<Params>>& FoldCases() {
  static const std::map<std::string, std::vector<Params>> cases = [] {
    std::map<std::string, std::vector<Params>> c;
    const auto plain = [&c](std::initializer_list<const char*> names) {
      for (const char* name : names) c[name] = {{}};
    };
    plain({"stop",      "return",     "exit",        "reset",    "@",         "rt",          "rp",
           "scein",     "sceout",     "fontdefault", "fontinit", "/font",     "/ruby",       "/link",
           "linkreset", "linkenable", "linkdisable", "/chgmsg",  "glyph",     "flip",        "takess",
           "tweenset",  "/tweenset",  "/voice",      "vibrate",  "lua",       "debugreload", "automode",
           "skip",      "hide",       "backlog",     "caption",  "statusbar", "direction"});
    c["\vgoto"] = {{{"\vindex", "0"}}};
    // A block that tag builds is the save's too.
    c["tag"] = {{{"data", "lyprop,id,pic,left,7"}}};
    c["jump"] = {{{"label", "top"}}};
    c["call"] = {{{"label", "sub"}}};
    c["calllua"] = {{{"function", "absent_function"}}};
    c["callnative"] = {{{"module", "absent_module"}, {"method", "m"}}};
    c["debug"] = {{{"mode", "1"}, {"level", "1"}}};
    c["debugprint"] = {{{"data", "d"}}};
    c["dialog"] = {{{"message", "m"}}};
    c["openbrowser"] = {{{"url", "http://127.0.0.1:1/"}}};
    c["keyconfig"] = {{{"role", "0"}, {"keys", "13"}}};
    c["mouse"] = {{{"left", "1"}, {"top", "1"}}};
    c["autosave"] = {{{"allow", "0"}}};
    c["rclick"] = {{{"allow", "0"}}};
    c["save"] = {{{"file", "other.dat"}}};
    c["load"] = {{{"file", "absent.dat"}}};
    c["unison"] = {{{"server", "http://127.0.0.1:1/"}, {"file", "other.dat"}}};
    c["slider"] = {{{"id", "vol"},
                    {"x", "10"},
                    {"y", "100"},
                    {"width", "100"},
                    {"var_min", "0"},
                    {"var_max", "100"},
                    {"var_name", "t.volume"},
                    {"background_path", "bar.png"},
                    {"controller_path", "knob.png"}}};
    c["uidel"] = {{{"id", "vol"}}};
    c["wait"] = {{{"time", "20"}}};
    c["print"] = {{{"data", "b"}}};
    c["font"] = {{{"size", "12"}}};
    c["scetween"] = {
        {{"mode", "add"}, {"type", "show"}, {"param", "alpha"}, {"diff", "255"}, {"time", "20"}}};
    c["prohibit"] = {{{"head", "y"}}};
    c["indent"] = {{{"pair", "()"}}};
    c["ruby"] = {{{"text", "r"}}};
    c["link"] = {{{"label", "top"}}};
    c["chgmsg"] = {{{"id", "side"}}};
    c["backloglayer"] = {{{"page", "0"}, {"get_page_size", "t.size"}}};
    c["writebacklog"] = {{{"mode", "1"}}};
    c["ime"] = {{{"varname", "t.typed"}}};
    c["alreadyread"] = {{{"mode", "1"}}};
    c["exec"] = {{{"command", "automode"}}};
    c["lyc"] = {{{"id", "made"}, {"width", "4"}, {"height", "4"}, {"color", "00FF00"}}};
    for (const char* name : {"lydel", "animedel", "lydrag", "lytweendel"}) c[name] = {{{"id", "pic"}}};
    c["lyprop"] = {{{"id", "pic"}, {"left", "2"}}};
    // A disabled event folds into the game's record of it.
    c["lyevent"] = {{{"id", "pic"}, {"type", "click"}, {"mode", "disable"}, {"penetration", "1"}},
                    {{"id", "pic"}, {"type", "rollover"}, {"mode", "init"}, {"label", "top"}}};
    c["lyedit"] = {{{"id", "pic"}, {"mode", "fill"}, {"color", "0000FF"}}};
    // The resting place folds into the game's lyprop record; an endless tween is
    // recorded as itself.
    c["lytween"] = {
        {{"id", "pic"}, {"param", "top"}, {"from", "0"}, {"to", "9"}, {"time", "20"}},
        {{"id", "pic"}, {"param", "alpha"}, {"from", "0"}, {"to", "9"}, {"time", "20"}, {"loop", "-1"}}};
    c["anime"] = {{{"id", "pic"}, {"mode", "start"}}};
    for (const char* name : {"click", "rollover", "rollout", "dragin", "drag", "dragout"}) {
      const std::string event = name;
      c["seton" + event] = {{{"id", "pic"}, {"label", "top"}}};
      c["delon" + event] = {{{"id", "pic"}}};
    }
    for (const char* name : {"automodein", "automodeout", "commandskipin", "commandskipout", "controlskipin",
                             "controlskipout", "hidein", "hideout", "backlogin", "backlogout", "dirchg"}) {
      const std::string event = name;
      c["seton" + event] = {{{"label", "top"}}};
      c["delon" + event] = {{}};
    }
    c["setonpush"] = {{{"key", "13"}, {"label", "top"}}};
    c["delonpush"] = {{{"key", "13"}}};
    c["setonsoundfinish"] = {{{"id", "ping"}, {"label", "top"}}};
    c["delonsoundfinish"] = {{{"id", "ping"}}};
    c["trans"] = {{{"type", "0"}, {"time", "20"}}};
    c["savess"] = {{{"file", "shot.png"}, {"width", "16"}, {"height", "12"}}};
    for (const char* name : {"splay", "sfadein", "sxfade"})
      c[name] = {{{"file", "ping.wav"}, {"gain", "600"}}};
    for (const char* name : {"sfadeout", "sstop"}) c[name] = {{{"time", "20"}}};
    // A volume change folds into the game's music record.
    c["sfade"] = {{{"gain", "500"}}};
    for (const char* name : {"seplay", "sefadein"})
      c[name] = {{{"id", "ping"}, {"file", "ping.wav"}, {"loop", "1"}, {"gain", "600"}}};
    for (const char* name : {"sefadeout", "sestop"}) c[name] = {{{"id", "ping"}}};
    // A volume change folds into the game's record of the effect.
    c["sefade"] = {{{"id", "ping"}, {"gain", "500"}}};
    c["voice"] = {{{"id", "v"}, {"file", "ping.wav"}}};
    c["video"] = {{{"file", "absent.mp4"}}};
    c["var"] = {{{"name", "t.var"}, {"data", "x"}}};
    for (const char* name : {"if", "elseif", "loop"}) c[name] = {{{"estimate", "1"}}};
    c["file"] = {{{"command", "copy"}, {"src", "bar.png"}, {"dst", "copy.png"}}};
    for (const char* name : {"httpget", "httppost"}) c[name] = {{{"url", "http://127.0.0.1:1/"}}};
    for (const char* name : {"macroadd", "macrodel"}) c[name] = {{{"file", "macro.iet"}}};
    return c;
  }();
  return cases;
}

class FoldedRecordsTest : public test::EngineFixture {
 protected:
  FoldedRecordsTest() { platform::ForceAudioClock(true); }
  ~FoldedRecordsTest() override {
    engine.reset();
    platform::StopAudioCapture();
    platform::ForceAudioClock(false);
  }
  void SetUp() override {
    KeepSavesInTheGameFolder();
    game.Write("bar.png", test::FlatPng(100, 10, false, 0xFF));
    game.Write("knob.png", test::FlatPng(10, 10, false, 0xFF));
    game.Write("ping.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(2205, 1, 22050, 880.0))));
    game.Write("macro.iet", "*m\n[return]\n");
    // The game's scripts hold the very tween whose end changes the music's volume: a
    // record from elsewhere keeps a handler only so.
    game.Write("main.iet",
               "[stop]\n*top\n[stop]\n*sub\n[return]\n"
               "*held\n[lytween id=a param=left from=0 to=4 time=32 handler=sfade gain=77777]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    Log();
  }

  void Tag(const std::string& command, const Params& params, uint32_t foreignLoad = 0) {
    CScriptBlock block(command, 1, Params(params));
    block.foreignLoad = foreignLoad;
    engine->ProcessTag(block, false);
  }

  // The game as each run begins: stopped, with records of its own to fold into.
  void SetTheGameUp() {
    engine->Init();
    engine->ime.reset();
    engine->textField.reset();
    engine->caret.SetStatus(CVelmora::STOP);
    Tag("lyc", {{"id", "pic"}, {"width", "8"}, {"height", "8"}, {"color", "FF0000"}});
    Tag("lyprop", {{"id", "pic"}, {"left", "1"}});
    Tag("lyevent", {{"id", "pic"}, {"type", "click"}, {"mode", "disable"}});
    Tag("splay", {{"file", "ping.wav"}});
    Tag("seplay", {{"id", "ping"}, {"file", "ping.wav"}, {"loop", "1"}});
    Tag("prohibit", {{"head", "x"}});
    Tag("print", {{"data", "a"}});
    Tag("rp", {});
    Tag("prohibit", {{"head", "z"}});
    Tag("print", {{"data", "a"}});
    engine->caret.SetStatus(CVelmora::STOP);
    Log();
  }

  // Every block that a save keeps as a record, as its tag text: in the records of the
  // running game (`state` the save data, `engine` the engine) or of a state read back.
  template <typename Records, typename Handlers>
  static std::vector<std::pair<std::string, const CScriptBlock*>> RecordsOf(const Records& state,
                                                                            const Handlers& handlers,
                                                                            const CBackLog& backlog) {
    std::vector<std::pair<std::string, const CScriptBlock*>> records;
    const auto add = [&records](const CScriptBlock& block) {
      if (!block.command.empty()) records.emplace_back(block.ToTagText(), &block);
    };
    for (const auto* lists : {&state.layerRecords, &state.pageBlocks})
      for (const auto& [key, blocks] : *lists)
        for (const CScriptBlock& block : blocks) add(block);
    for (const auto* blocks : {&state.pageStartSettings, &state.pendingSettings, &state.soundEffectBlocks})
      for (const auto& [key, block] : *blocks) add(block);
    if (state.musicRecorded) add(state.musicBlock);
    for (const std::vector<CScriptBlock>& page : backlog.GetPageBlocks())
      for (const CScriptBlock& block : page) add(block);
    for (const CScriptBlock& block : handlers.eventBlocks) add(block);
    for (const auto& [key, block] : handlers.pushHandlers) add(block);
    return records;
  }
  std::vector<std::pair<std::string, const CScriptBlock*>> Records() {
    return RecordsOf(*engine->saveData, *engine, *engine->backlog);
  }

  // Runs the tag over the game's own records as a block of `load` (0: the game's own):
  // the records it made or changed, as their texts.
  std::set<std::string> Changed(const std::string& command, const Params& params, uint32_t load) {
    SetTheGameUp();
    std::set<std::string> before;
    for (const auto& [text, block] : Records()) before.insert(text);
    Tag(command, params, load);
    RunFrames(2);
    std::set<std::string> changed;
    for (const auto& [text, block] : Records())
      if (!before.count(text)) changed.insert(text);
    return changed;
  }
  // Whether each of the records `texts` carries the mark in the running game.
  std::map<std::string, bool> Marked(const std::set<std::string>& texts) {
    std::map<std::string, bool> marked;
    for (const auto& [text, block] : Records())
      if (texts.count(text)) marked[text] = marked[text] || block->foreignLoad != 0;
    return marked;
  }
  // The same in the save the player makes now, read back as a load first reads it: the
  // field that marks a block from elsewhere (CScriptBlock::kMarkedInSave).
  std::map<std::string, bool> MarkedInTheSave(const std::set<std::string>& texts) {
    std::map<std::string, bool> marked;
    if (texts.empty()) return marked;
    engine->saveData->Save("own.dat", true);
    const std::string bytes = game.Read("own.dat");
    EXPECT_GT(bytes.size(), CSaveFileHeader::kSize);
    if (bytes.size() <= CSaveFileHeader::kSize) return marked;
    CSerializer archive;
    archive.SetData(reinterpret_cast<const uint8_t*>(bytes.data()) + CSaveFileHeader::kSize,
                    static_cast<uint32_t>(bytes.size() - CSaveFileHeader::kSize));
    CStagedGameState staged;
    EXPECT_EQ(StageGameState(archive, engine.get(), staged), StagedRead::kWhole);
    for (const auto& [text, block] : RecordsOf(staged.state, staged.state, *staged.backlog))
      if (texts.count(text)) marked[text] = marked[text] || block->foreignLoad == CScriptBlock::kMarkedInSave;
    return marked;
  }

  uint32_t ForeignLoad() {
    // A budget that no run spends.
    return engine->foreignLoads.Begin("p.dat", uint64_t{1} << 62, engine->TakenInputs());
  }

  platform::ScopedRecordingShellOpener opener_;
};

TEST_F(FoldedRecordsTest, EveryRecordThatABlockFromElsewhereMakesOrChangesKeepsItsMark) {
  std::vector<std::string> names;
  for (const auto& [name, handler] : engine->tagTable) names.push_back(name);
  std::sort(names.begin(), names.end());
  const uint32_t load = ForeignLoad();
  for (const std::string& name : names) {
    const auto found = FoldCases().find(name);
    if (found == FoldCases().end()) {
      ADD_FAILURE() << "no case for the tag " << name;
      continue;
    }
    for (const Params& params : found->second) {
      SCOPED_TRACE(name);
      const std::set<std::string> folded = Changed(name, params, load);
      const std::map<std::string, bool> kept = MarkedInTheSave(folded);
      for (const std::string& record : folded)
        EXPECT_TRUE(kept.count(record) && kept.at(record))
            << name << " left the record " << record << " without the mark";
      // The same tag of the game's own makes the same records, the player's.
      if (folded.empty()) continue;
      for (const auto& [record, marked] : Marked(Changed(name, params, 0)))
        EXPECT_FALSE(marked) << name << " of the game's own marked the record " << record;
    }
  }
}

// A tween of a save from elsewhere whose end changes the volume of the game's own music:
// the player's save keeps the new gain and that a block from elsewhere set it.
TEST_F(FoldedRecordsTest, AVolumeChangeFromElsewhereMarksTheGamesOwnMusicRecord) {
  WriteAlteredSave("h.dat", [](CVelmora& e) {
    e.saveData->layerRecords["a"] = {
        CScriptBlock("lyc", 0, {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
        CScriptBlock("lytween", 0,
                     {{"id", "a"},
                      {"param", "left"},
                      {"from", "0"},
                      {"to", "4"},
                      {"time", "32"},
                      {"handler", "sfade"},
                      {"gain", "77777"}})};
  });
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "h.dat"}});
  Tag("splay", {{"file", "ping.wav"}});
  ASSERT_EQ(engine->saveData->musicBlock.foreignLoad, 0u);
  RunFrames(6);
  EXPECT_EQ(engine->saveData->musicBlock.params.at("gain"), "77777");
  Tag("save", {{"file", "own.dat"}});
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "own.dat"}});
  EXPECT_EQ(Log(), std::vector<std::string>{});
  ASSERT_TRUE(engine->saveData->musicRecorded);
  EXPECT_EQ(engine->saveData->musicBlock.params.at("gain"), "77777");
  EXPECT_NE(engine->saveData->musicBlock.foreignLoad, 0u);
}

TEST_F(FoldedRecordsTest, TheGamesOwnVolumeChangeStaysInItsMusicRecordAsThePlayers) {
  Tag("splay", {{"file", "ping.wav"}});
  Tag("sfade", {{"gain", "500"}});
  Tag("save", {{"file", "own.dat"}});
  engine->foreignLoads.EndLoadsInARow();
  Tag("load", {{"file", "own.dat"}});
  EXPECT_EQ(Log(), std::vector<std::string>{});
  ASSERT_TRUE(engine->saveData->musicRecorded);
  EXPECT_EQ(engine->saveData->musicBlock.params.at("gain"), "500");
  EXPECT_EQ(engine->saveData->musicBlock.foreignLoad, 0u);
  EXPECT_EQ(engine->bgm->GetVolume(engine->bgmHandle), 500);
}

}  // namespace
}  // namespace velmora
