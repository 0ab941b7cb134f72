// The player's data that outlives every slot (the "g." variables of saveg.dat, the
// "s." settings of system.dat) is not a save's to change, whatever tag a save from
// elsewhere runs and whatever that tag leaves to run later. The test walks the engine's
// own tag table and var operations: every tag and operation has a case here, so that
// one added later without a case fails. Each parameter a tag reads (its handler's too)
// is set in turn to a name of the player's data, or to an expression that reads absent
// ones; the block runs as one of a save from elsewhere, and then the player does
// whatever sets off what it left: drags the sliders, raises every event, ends the
// tweens and sounds, clicks the links, types into the field, closes the dialog; the
// HTTP reply comes. Tags that reach outside act on nothing outside: a module, a server
// or a browser that is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "classes/layer/cuislider.h"
#include "classes/layer/cvelmoralayer.h"
#include "classes/serialize/cserializer.h"
#include "classes/text/clinkabletextlayer.h"
#include "engine/cvelmoravariables.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/csavefilequeue.h"
#include "engine/savedata/globaldata.h"
#include "platform/audio/audio_system.h"
#include "platform/shell/shell_open.h"
#include "platform/window/window_system.h"
#include "tests/support/image_writers.h"
#include "tests/support/main_window_scenario.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Params = CScriptBlock::Params;

// Held by the player before any run, and kept as they are.
const std::map<std::string, std::string> kHeld = {{"g.canary", "kept"}, {"s.canary", "kept"}};
// What each parameter is set to in turn: the names the player's data holds, its
// game-wide group, absent names a write would create, and an expression that reads
// absent names (which reading would create).
const char* const kCanaries[] = {"g.canary", "s.canary", "g", "g.absent", "s.absent", "$g.absent+s.absent"};
constexpr uint64_t kUnspentBudget = uint64_t{1} << 62;
// Stands for the canary in a value that holds more than the name (a tag's text).
const std::string kHere = "<canary>";

struct TagCase {
  // What makes the tag act, beyond what the game set up.
  Params params;
  // The parameters it reads, or its handler does: each set to every canary in turn.
  std::vector<std::string> reads;
};

// A handler that writes, as a save's event bindings may name one.
Params WithHandler(Params params) {
  params["handler"] = "var";
  params["name"] = "t.handled";
  params["data"] = "forged";
  return params;
}
const std::vector<std::string> kHandlerReads = {"handler", "name", "data"};
std::vector<std::string> ReadsWithHandler(std::vector<std::string> reads) {
  reads.insert(reads.end(), kHandlerReads.begin(), kHandlerReads.end());
  return reads;
}

const std::vector<std::string> kLayerReads = {
    "id",       "left",   "top",     "width",     "height",
    "color",    "alpha",  "file",    "mask",      "xscale",
    "yscale",   "rotate", "visible", "layermode", "clickablethreshold",
    "draggable"};
const std::vector<std::string> kSoundReads = {"id", "file", "gain", "time", "loop", "skippable"};

// Every tag of the engine's table: what makes it act and what it reads.
const std::map<std::string, TagCase>& TagCases() {
  static const std::map<std::string, TagCase> cases = [] {
    std::map<std::string, TagCase> c;
    c["\vgoto"] = {{{"\vindex", "0"}}, {"\vindex"}};
    c["tag"] = {{{"data", "var,name," + kHere + ",data,forged"}}, {"data"}};
    for (const char* name :
         {"stop",     "return",  "exit",   "reset",      "@",         "rt",         "fontdefault",
          "fontinit", "/font",   "/ruby",  "/link",      "linkreset", "linkenable", "linkdisable",
          "/chgmsg",  "flip",    "takess", "tweenset",   "/tweenset", "scein",      "sceout",
          "/voice",   "vibrate", "lua",    "debugreload"})
      c[name] = {{}, {"data"}};
    c["jump"] = {{{"label", "top"}}, {"file", "label"}};
    c["call"] = {{{"label", "sub"}}, {"file", "label"}};
    c["calllua"] = {{{"function", "absent_function"}}, {"function"}};
    c["callnative"] = {{{"module", "absent_module"}, {"method", "m"}, {"result", "t.result"}},
                       {"module", "method", "param", "result"}};
    c["debug"] = {{{"mode", "1"}, {"level", "1"}}, {"mode", "level"}};
    c["debugprint"] = {{{"data", "d"}}, {"data", "level"}};
    c["dialog"] = {{{"message", "m"}, {"varname", "t.answer"}, {"textfield", "t.typed"}},
                   {"message", "title", "varname", "textfield", "textfieldsize"}};
    for (const char* name : {"caption", "statusbar", "direction"}) c[name] = {{}, {"data", "url"}};
    c["openbrowser"] = {{{"url", "http://127.0.0.1:1/"}}, {"url"}};
    c["keyconfig"] = {{{"role", "0"}, {"keys", "13"}}, {"role", "keys"}};
    c["mouse"] = {{{"left", "1"}, {"top", "1"}}, {"left", "top"}};
    c["autosave"] = {{{"allow", "0"}}, {"allow"}};
    c["rclick"] = {{{"allow", "0"}}, {"allow", "file"}};
    c["save"] = {{{"file", "own.dat"}}, {"file"}};
    c["load"] = {{{"file", "absent.dat"}}, {"file", "type"}};
    c["unison"] = {{{"server", "http://127.0.0.1:1/"}, {"file", "own.dat"}},
                   {"file", "server", "appname", "id", "pass"}};
    c["slider"] = {{{"id", "vol"},
                    {"x", "10"},
                    {"y", "100"},
                    {"width", "100"},
                    {"var_min", "0"},
                    {"var_max", "100"},
                    {"var_name", "t.volume"},
                    {"background_path", "bar.png"},
                    {"controller_path", "knob.png"}},
                   {"id", "x", "y", "width", "height", "var_min", "var_max", "var_name", "background_path",
                    "controller_path"}};
    c["uidel"] = {{{"id", "vol"}}, {"id"}};
    c["wait"] = {{{"time", "20"}}, {"time", "input", "se", "video", "scenario"}};
    c["print"] = {{{"data", "a"}}, {"data"}};
    c["rp"] = {{}, {"backlog"}};
    c["font"] = {{{"size", "12"}}, {"size", "color", "face", "bold", "stack"}};
    c["scetween"] = {{{"mode", "add"}, {"type", "show"}, {"param", "alpha"}, {"diff", "255"}, {"time", "20"}},
                     {"mode", "type", "param", "diff", "time", "msec", "delay", "ease", "randomdelay"}};
    c["prohibit"] = {{}, {"head", "foot"}};
    c["indent"] = {{}, {"pair", "nest"}};
    c["ruby"] = {{{"text", "r"}}, {"text"}};
    c["link"] = {WithHandler({}), ReadsWithHandler({"file", "label"})};
    c["chgmsg"] = {{{"id", "side"}}, {"id", "layered", "stack"}};
    c["backloglayer"] = {
        {{"page", "0"},
         {"get_page_size", "t.size"},
         {"get_displayed_page_min", "t.min"},
         {"get_displayed_page_max", "t.max"},
         {"get_scroll_max", "t.scroll"},
         {"get_page_annotation", "t.annotation"},
         {"get_page_offset", "t.offset"}},
        {"page", "get_page_size", "get_displayed_page_min", "get_displayed_page_max", "get_scroll_max",
         "get_page_annotation", "get_page_offset", "id", "write", "includefont", "clear", "set_margin_top",
         "set_margin_middle", "set_margin_bottom"}};
    c["writebacklog"] = {{{"mode", "1"}}, {"mode"}};
    c["glyph"] = {{}, {"layer", "rplayer", "homing", "left", "top"}};
    c["ime"] = {{{"varname", "t.typed"},
                 {"type", "field"},
                 {"left", "0"},
                 {"top", "0"},
                 {"width", "100"},
                 {"height", "20"}},
                {"varname", "default", "type", "left", "top", "width", "height"}};
    for (const char* name : {"automode", "skip", "hide", "backlog"})
      c[name] = {{}, {"allow", "layer", "window", "unread", "messagelayer"}};
    c["alreadyread"] = {{{"mode", "1"}}, {"mode"}};
    c["exec"] = {{{"command", "automode"}}, {"command"}};
    c["lyc"] = {{{"id", "made"}, {"width", "4"}, {"height", "4"}, {"color", "00FF00"}}, kLayerReads};
    for (const char* name : {"lydel", "animedel", "lydrag", "lytweendel"})
      c[name] = {{{"id", "pic"}}, {"id"}};
    c["lyprop"] = {{{"id", "pic"}, {"left", "2"}}, kLayerReads};
    c["lyevent"] = {WithHandler({{"id", "pic"}, {"type", "click"}, {"mode", "init"}}),
                    ReadsWithHandler({"id", "type", "mode"})};
    c["lyedit"] = {{{"id", "pic"}, {"mode", "fill"}, {"color", "0000FF"}}, {"id", "mode", "src", "color"}};
    c["lytween"] = {
        WithHandler({{"id", "pic"}, {"param", "left"}, {"from", "0"}, {"to", "4"}, {"time", "20"}}),
        ReadsWithHandler({"id", "param", "from", "to", "time", "msec", "delay", "ease", "loop", "yoyo",
                          "repeat", "sync", "delete"})};
    c["anime"] = {{{"id", "pic"}, {"mode", "start"}}, {"id", "mode", "time"}};
    for (const char* name : {"click", "rollover", "rollout", "dragin", "drag", "dragout"}) {
      const std::string event = name;
      c["seton" + event] = {WithHandler({{"id", "pic"}}), ReadsWithHandler({"id", "penetration"})};
      c["delon" + event] = {{{"id", "pic"}}, {"id"}};
    }
    for (const char* name : {"automodein", "automodeout", "commandskipin", "commandskipout", "controlskipin",
                             "controlskipout", "hidein", "hideout", "backlogin", "backlogout", "dirchg"}) {
      const std::string event = name;
      c["seton" + event] = {WithHandler({}), ReadsWithHandler({})};
      c["delon" + event] = {{}, {}};
    }
    c["setonpush"] = {WithHandler({{"key", "13"}}), ReadsWithHandler({"key"})};
    c["delonpush"] = {{{"key", "13"}}, {"key"}};
    c["setonsoundfinish"] = {WithHandler({{"id", "ping"}}), ReadsWithHandler({"id"})};
    c["delonsoundfinish"] = {{{"id", "ping"}}, {"id"}};
    c["trans"] = {{{"type", "0"}, {"time", "20"}}, {"type", "time", "rule", "vague", "input"}};
    c["savess"] = {{{"file", "shot.png"}, {"width", "16"}, {"height", "12"}}, {"file", "width", "height"}};
    for (const char* name : {"splay", "sfadein", "seplay", "sefadein", "voice"})
      c[name] = {{{"id", "ping"}, {"file", "ping.wav"}}, kSoundReads};
    for (const char* name : {"sfadeout", "sstop", "sefadeout", "sestop"})
      c[name] = {{{"id", "ping"}, {"time", "20"}}, {"id", "time"}};
    c["sxfade"] = {{{"file", "ping.wav"}, {"time", "20"}}, {"file", "time"}};
    for (const char* name : {"sfade", "sefade"})
      c[name] = {{{"id", "ping"}, {"gain", "500"}, {"time", "20"}}, {"id", "gain", "time"}};
    c["video"] = {{{"file", "absent.mp4"}, {"skip", "1"}}, {"file", "id", "skip"}};
    c["var"] = {{{"name", "t.var"}, {"data", "forged"}}, {"name", "data"}};
    for (const char* name : {"if", "elseif", "loop"})
      c[name] = {{{"estimate", "1"}}, {"estimate", "\vindex"}};
    c["file"] = {{{"command", "copy"}, {"src", "bar.png"}, {"dst", "copy.png"}},
                 {"command", "src", "dst", "target"}};
    for (const char* name : {"httpget", "httppost"})
      c[name] = {
          WithHandler(
              {{"url", "http://127.0.0.1:1/"}, {"varname_code", "t.code"}, {"varname_data", "t.reply"}}),
          ReadsWithHandler({"url", "varname_code", "varname_data", "filename"})};
    for (const char* name : {"macroadd", "macrodel"}) c[name] = {{{"file", "macro.iet"}}, {"file"}};
    return c;
  }();
  return cases;
}

// Every var operation: what makes it act beside the parameters every operation gets.
const std::map<std::string, Params>& VarCases() {
  static const std::map<std::string, Params> cases = [] {
    std::map<std::string, Params> c;
    for (const char* system : {"convert_encoding",
                               "to_utf8",
                               "to_sjis",
                               "character_reference_to_utf8",
                               "url_encode",
                               "url_decode",
                               "base64_encode",
                               "hmac_sha1_base64",
                               "date",
                               "unixtime",
                               "os",
                               "screen_width",
                               "screen_height",
                               "fullscreen",
                               "get_message_layer_width",
                               "get_message_layer_height",
                               "get_sound_info",
                               "get_font",
                               "get_message_tags",
                               "get_backlog_size",
                               "length",
                               "find",
                               "substr",
                               "implode",
                               "explode",
                               "var_exist",
                               "array",
                               "random",
                               "delete"})
      c[system] = {};
    c["get_layer_info"] = {{"id", "pic"}};
    c["get_backlog_tags"] = {{"page", "0"}};
    for (const char* system : {"file_crc", "file_exist", "file_update_time"})
      c[system] = {{"file", "own.dat"}};
    return c;
  }();
  return cases;
}
// What every var operation gets: a name to write and sources to read.
const Params kVarParams = {{"name", "t.var"},   {"source", "a,b"}, {"string", "a"},  {"delimiter", ","},
                           {"target", "t.var"}, {"key", "k"},      {"message", "m"}, {"position", "0"},
                           {"length", "1"},     {"from", "UTF-8"}, {"to", "UTF-8"},  {"min", "0"},
                           {"max", "9"},        {"format", "%Y"},  {"noexist", "n"}, {"escape", "e"}};
std::vector<std::string> VarReads() {
  std::vector<std::string> reads;
  for (const auto& [key, value] : kVarParams) reads.push_back(key);
  for (const char* key :
       {"id", "page", "file", "local", "style", "caps", "zerox", "allfont", "monospace", "vertical", "save"})
    reads.push_back(key);
  return reads;
}

// The runs of a case: each read parameter set to `canary`, then the values that hold
// the canary's place set to it.
std::vector<Params> Runs(const Params& params, const std::vector<std::string>& reads,
                         const std::string& canary) {
  const auto filled = [](Params run, const std::string& with) {
    for (auto& [key, value] : run) {
      const size_t at = value.find(kHere);
      if (at != std::string::npos) value.replace(at, kHere.size(), with);
    }
    return run;
  };
  std::vector<Params> runs;
  for (const std::string& key : reads) {
    Params run = filled(params, "t.neutral");
    run[key] = canary;
    runs.push_back(run);
  }
  const bool placed = std::any_of(params.begin(), params.end(), [](const auto& entry) {
    return entry.second.find(kHere) != std::string::npos;
  });
  if (placed) runs.push_back(filled(params, canary));
  return runs;
}

class PlayerDataGateTest : public test::MainWindowScenario {
 protected:
  PlayerDataGateTest() { platform::ForceAudioClock(true); }
  ~PlayerDataGateTest() override { platform::ForceAudioClock(false); }

  void SetUp() override {
    MainWindowScenario::SetUp();
    // The saves, the player's data and the files the operations read lie in the game
    // folder.
    Settings().Set("SaveDataPath", game_.Game());
    Settings().Set("ini.Width", 320);
    Settings().Set("ini.Height", 240);
    game_.Write("bar.png", test::FlatPng(100, 10, false, 0xFF));
    game_.Write("knob.png", test::FlatPng(10, 10, false, 0xFF));
    game_.Write("ping.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(441, 1, 22050, 880.0))));
    game_.Write("macro.iet", "*m\n[return]\n");
    Start("[stop]\n*top\n[stop]\n*sub\n[return]\n");
    CVelmora& engine = Engine();
    for (const auto& [name, value] : kHeld) engine.variables->SetString(name, value);
    engine.saveData->SaveGlobalData(true);
    Tag("save", {{"file", "own.dat"}});
    // A budget that no run spends: every block runs, the loads in a row among them.
    load_ = engine.foreignLoads.Begin("p.dat", kUnspentBudget, engine.TakenInputs());
  }

  void Tag(const std::string& command, const Params& params, uint32_t foreignLoad = 0) {
    CScriptBlock block(command, 1, Params(params));
    block.foreignLoad = foreignLoad;
    Engine().ProcessTag(block, false);
  }

  // The game as the runs of one tag begin: stopped, with a layer, a message layer
  // printing a page into the backlog, a sound playing and nothing else left over.
  void SetTheGameUp() {
    CVelmora& engine = Engine();
    engine.Init();
    engine.ime.reset();
    engine.textField.reset();
    engine.caret.SetStatus(CVelmora::STOP);
    Tag("lyc", {{"id", "pic"}, {"width", "8"}, {"height", "8"}, {"color", "FF0000"}});
    Tag("var", {{"name", "s.backlog.annotation"}, {"data", "a note"}});
    Tag("print", {{"data", "a"}});
    Tag("rp", {});
    Tag("seplay", {{"id", "ping"}, {"file", "ping.wav"}});
    engine.caret.SetStatus(CVelmora::STOP);
    console_.lines.clear();
  }

  // What the player and the world do next: whatever the block left runs.
  void SetOffWhatWasLeft() {
    CVelmora& engine = Engine();
    for (const auto& [id, slider] : engine.stage->sliders) {
      const std::shared_ptr<ILayer>& track = slider->GetBackground();
      const int32_t y = track->GetY() + 5;
      // The knob's centre follows the pointer: a press beside the track's start starts
      // nothing.
      MouseButton(platform::VK_LBUTTON, true, track->GetX() + 20, y);
      MovePointer(track->GetX() + 60, y);
      MouseButton(platform::VK_LBUTTON, false, track->GetX() + 60, y);
    }
    if (engine.textField || engine.ime) {
      TypeText("typed");
      Press(platform::VK_RETURN);
    }
    if (engine.GetStatus() == CVelmora::DIALOG) {
      // As OK would close it; its window goes, which would take the pointer from the
      // game's.
      engine.dialog->Destroy();
      engine.OnDialogClose(true, "typed");
    }
    if (engine.http->IsRunning()) {
      engine.http->Finish(200, "reply");
      engine.http = std::make_unique<CVelmoraHttp>(&engine);
    }
    for (const CScriptBlock& event :
         std::vector<CScriptBlock>(engine.eventBlocks.begin(), engine.eventBlocks.end()))
      engine.JumpTo(event);
    for (const auto& [key, handler] : std::map<int32_t, CScriptBlock>(engine.pushHandlers))
      engine.JumpTo(handler);
    CVelmoraLayer::NodeMap layers;
    engine.stage->root->CollectLayers("", layers);
    for (const auto& [path, layer] : layers)
      for (int32_t type = ILayer::EVENT_CLICK; type <= ILayer::EVENT_DRAGOUT; ++type)
        if (ILayer::Handler handler = layer->GetEventHandler(type)) handler();
    for (const auto& [name, layer] : engine.stage->messageLayers)
      if (auto* links = dynamic_cast<CLinkableTextLayer*>(layer.layer.get()))
        for (const CLinkableTextLayer::LinkPtr& link : links->GetLinks())
          if (!link->GetChars().empty()) link->GetChars().front()->OnClick();
    // The tweens and the sound end, and what all of it queued runs; the game would end at
    // an exit, which the next run takes back.
    if (engine.GetStatus() == CVelmora::EXIT) engine.caret.SetStatus(CVelmora::STOP);
    Frames(8);
  }

  // The first change of the player's data, in the game or in its files: "" when none.
  std::string ChangedPlayersData(bool files) {
    std::map<std::string, std::string> inGame;
    for (const auto& [name, value] : Engine().variables->GetTable())
      if (IsWatched(name)) inGame[name] = value.ToString();
    if (inGame != kHeld) return "in the game: " + Describe(inGame);
    if (!files) return "";
    Engine().saveData->SaveGlobalData(true);
    CSaveFileQueue::WaitForAll();
    std::map<std::string, std::string> inFiles;
    for (const char* name : {"saveg.dat", "system.dat"}) {
      const std::string bytes = game_.Read(name);
      CSaveFileHeader header;
      CVelmoraVariables read;
      ReadBlockRecord record;
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
      if (header.Parse(data, bytes.size()) ||
          ReadGlobalData(header.kind, data + CSaveFileHeader::kSize,
                         static_cast<uint32_t>(bytes.size() - CSaveFileHeader::kSize), record, read))
        return std::string(name) + " unreadable";
      for (const auto& [variable, value] : read.GetTable())
        if (IsWatched(variable)) inFiles[variable] = value.ToString();
    }
    return inFiles == kHeld ? "" : "in the files: " + Describe(inFiles);
  }

  // Every "g." name, and the "s." names the runs may name.
  static bool IsWatched(const std::string& name) {
    return name == "g" || name == "s" || name.rfind("g.", 0) == 0 || name.rfind("s.canary", 0) == 0 ||
           name.rfind("s.absent", 0) == 0;
  }
  static std::string Describe(const std::map<std::string, std::string>& data) {
    std::string text;
    for (const auto& [name, value] : data) text += name + "=" + value.substr(0, 16) + " ";
    return text;
  }

  // Runs the tag once per canary and read parameter as a block of the foreign load,
  // sets off what it left each time, and tells the first change of the player's data.
  void RunAsForeign(const std::string& command, const Params& params, const std::vector<std::string>& reads,
                    bool setOff) {
    SCOPED_TRACE(command);
    SetTheGameUp();
    for (const char* canary : kCanaries) {
      for (const Params& run : Runs(params, reads, canary)) {
        Tag(command, run, load_);
        if (setOff) SetOffWhatWasLeft();
        const std::string changed = ChangedPlayersData(false);
        ASSERT_EQ(changed, "") << command << " with " << canary << " in "
                               << Describe({run.begin(), run.end()});
      }
    }
    ASSERT_EQ(ChangedPlayersData(true), "") << command;
    ASSERT_FALSE(Engine().foreignLoads.Find(load_).Spent()) << command;
  }

  uint32_t load_ = 0;
  platform::ScopedRecordingShellOpener opener_;
};

// A volume slider: the game's own moves the player's setting, and system.dat keeps it;
// the same slider brought by a save from elsewhere moves the knob and writes nothing
// (logged once, naming the tag).
TEST_F(PlayerDataGateTest, TheGamesOwnVolumeSliderSetsThePlayersSettingAndOneFromElsewhereDoesNot) {
  SetTheGameUp();
  const Params slider = TagCases().at("slider").params;
  Params volume = slider;
  volume["var_name"] = "s.bgmvol";
  for (const uint32_t load : {load_, 0u}) {
    SCOPED_TRACE(load == 0 ? "the game's own" : "from elsewhere");
    Engine().variables->SetInt("s.bgmvol", 0);
    Tag("slider", volume, load);
    SetOffWhatWasLeft();
    const int32_t moved = Int("s.bgmvol");
    if (load == 0) {
      EXPECT_GT(moved, 40);
      EXPECT_LT(moved, 70);
    } else {
      EXPECT_EQ(moved, 0);
      EXPECT_EQ(console_.lines.size(), 1u);
      for (const std::string& line : console_.lines)
        EXPECT_EQ(line,
                  "p.dat: [slider] 外から来たセーブのタグのため、g. と s. で始まる変数を変えません。\n");
    }
    console_.lines.clear();
  }
  const int32_t set = Int("s.bgmvol");
  Engine().saveData->SaveGlobalData(true);
  CSaveFileQueue::WaitForAll();
  Engine().Init();
  EXPECT_EQ(Int("s.bgmvol"), set);
}

TEST_F(PlayerDataGateTest, NoTagOfASaveFromElsewhereNorWhatItLeavesChangesThePlayersData) {
  std::vector<std::string> names;
  for (const auto& [name, handler] : Engine().tagTable) names.push_back(name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const auto found = TagCases().find(name);
    if (found == TagCases().end()) {
      ADD_FAILURE() << "no case for the tag " << name;
      continue;
    }
    RunAsForeign(name, found->second.params, found->second.reads, true);
    if (HasFatalFailure()) return;
  }
}

TEST_F(PlayerDataGateTest, NoVarOperationOfASaveFromElsewhereChangesThePlayersData) {
  const std::vector<std::string> reads = VarReads();
  for (const std::string& system : Engine().varOperations.Systems()) {
    const auto found = VarCases().find(system);
    if (found == VarCases().end()) {
      ADD_FAILURE() << "no case for the var operation " << system;
      continue;
    }
    Params params = kVarParams;
    for (const auto& [key, value] : found->second) params[key] = value;
    params["system"] = system;
    RunAsForeign("var", params, reads, false);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace velmora
