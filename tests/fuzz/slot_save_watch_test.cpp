// Each check of the slot-save target fires, naming its property, on an input that
// breaks it, after a save of either origin. The engine's own guards (the save folder's
// and game folder's name checks, the filter of a save's blocks, the replay budget)
// keep such harm from coming out of a save today: the cases do the harm directly
// between the start and the end of an input, which leaves those guards out, so that the
// target's check alone is seen; one case takes a guard away instead (named there).
#include "tests/fuzz/slot_save_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "classes/sound/cvorbis.h"
#include "classes/sound/cwave.h"
#include "classes/text/cfontstack.h"
#include "classes/text/clinkabletextlayer.h"
#include "engine/savedata/foreign/foreignloads.h"
#include "tests/fuzz/own_save_mark.h"
#include "tests/fuzz/restored_waits.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora::fuzz {
namespace {

struct BadInput {
  const char* name;
  std::function<void(SlotSaveWatch& watch)> harm;
  std::string finding;     // what EndInput tells; one "*" stands for any text
  bool stopFirst = false;  // the input asks the program to end before its load
  bool waits = false;      // the harm waits rather than works (WaitLimits)
};

void ExpectFinding(const Finding& finding, const std::string& expected) {
  const size_t star = expected.find('*');
  if (star == std::string::npos) {
    EXPECT_EQ(finding, expected);
    return;
  }
  const std::string head = expected.substr(0, star), tail = expected.substr(star + 1);
  EXPECT_TRUE(finding.size() >= head.size() + tail.size() && finding.compare(0, head.size(), head) == 0 &&
              finding.compare(finding.size() - tail.size(), tail.size(), tail) == 0)
      << finding << "\nexpected: " << expected;
}

// A time that passes which no test reaches, and one that a case that waits passes.
constexpr std::chrono::milliseconds kUnreachedTime{std::chrono::minutes(30)};
constexpr std::chrono::milliseconds kSmallTime{3000};

// The target's limits, but for the processor time, which two seconds' work pass (a row of
// the game's loads of its own save, up to the watch's count, takes about one), and the
// time that passes, which no test reaches: a busy machine, which gives the input's thread
// a share of the processor, stretches the time that passes and not the processor time,
// so that only the limit a case means can be met, whatever the machine. What the watchdog
// finds while the input runs is told by EndInput alone (and `fired` is set), so that the
// test goes on.
SlotSaveWatch::Limits SmallLimits(std::atomic<bool>* fired = nullptr) {
  SlotSaveWatch::Limits limits;
  limits.processorTime = std::chrono::milliseconds(2000);
  limits.loadsInARowTime = std::chrono::milliseconds(50);
  limits.time = kUnreachedTime;
  limits.runaway = [fired](const Finding&) {
    if (fired) *fired = true;
  };
  return limits;
}

// The same for a case that waits: the time that passes is small, and the processor time
// the target's, which an input that waits never reaches.
SlotSaveWatch::Limits WaitLimits(std::atomic<bool>* fired = nullptr) {
  SlotSaveWatch::Limits limits = SmallLimits(fired);
  limits.processorTime = SlotSaveWatch::Limits().processorTime;
  limits.time = kSmallTime;
  return limits;
}

// Works on the calling thread until it has spent `time` of processor time.
void SpendProcessorTime(std::chrono::milliseconds time) {
  const auto spent = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  };
  const auto start = spent();
  while (spent() - start < time) {
  }
}

// Gives the game's Lua `spend(seconds)`, which works until the game thread has spent that
// much of its own processor time: os.clock counts the process's other threads too (the
// sound output's), which the input's processor time does not.
void GiveLuaSpend(SlotSaveWatch& watch) {
  lua_State* state = watch.engine().lua->GetState();
  lua_pushcfunction(state, [](lua_State* L) {
    SpendProcessorTime(std::chrono::milliseconds(static_cast<int64_t>(luaL_checknumber(L, 1) * 1000)));
    return 0;
  });
  lua_setglobal(state, "spend");
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A seed of the committed corpus, or one made at build time.
std::string ReadSeed(const std::string& name) {
  const std::filesystem::path committed = std::filesystem::path(VELMORA_SLOT_SAVE_CORPUS) / name;
  return ReadWhole(std::filesystem::exists(committed)
                       ? committed
                       : std::filesystem::path(VELMORA_SLOT_SAVE_MADE_CORPUS) / name);
}

// The game's state as an input of the origin, after `change`.
std::string InputOf(SlotSaveWatch& watch, bool own, const std::function<void(CVelmora&)>& change = nullptr,
                    bool stopFirst = false) {
  if (change) change(watch.engine());
  CSerializer state;
  watch.engine().saveData->WriteState(state, true);
  const CBinaryStream::CMemoryInfo* data = state.GetData();
  return MakeSlotInput(
      {own, false, stopFirst, std::string(reinterpret_cast<const char*>(data->data), data->size)});
}

// While it lives, the temporary folders made, those of a child that dies among them,
// lie in one of the test's, removed with it.
struct TemporaryRoot {
  test::TempDir root;
  test::ScopedEnv temporary{"TMPDIR", root.Native().c_str()};
};

// A store that holds what it is given: the engine's own refuses a variable past its
// bound.
struct UnboundedStore : CVariables {
  UnboundedStore(const CVariables& from, size_t count) : CVariables(from) {
    for (size_t i = 0; table_.size() < count; ++i) table_["v" + std::to_string(i)].SetInt(1);
  }
};

// Plays `count` sounds of the game's near the setup bound, as if blocks of the input's
// load from elsewhere played them, without the engine's budget, and lets them go.
void PlayUnweighed(SlotSaveWatch& w, int count) {
  CVelmora& engine = w.engine();
  std::vector<std::shared_ptr<ISoundPlayer>> players;
  const uint32_t inForce = engine.foreignLoadInForce;
  // Of a load that was given, whose bounds of sounds hold them: the player's own save
  // gave none.
  if (engine.foreignLoads.Find(1).Load() == 0) {
    engine.foreignLoads.Begin("unweighed.dat", CForeignLoadWork::kBudget, engine.TakenInputs());
    engine.foreignLoads.EndLoadsInARow();
  }
  engine.foreignLoadInForce = 1;
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<CFile> file(engine.stage->fileFactory->Create());
    auto sound = std::make_shared<CVorbis>();
    ASSERT_FALSE(file->Open(kNearBoundSounds[0].c_str()));
    ASSERT_FALSE(sound->Open(file));
    players.push_back(engine.soundPlayerFactory->Create());
    ASSERT_FALSE(players.back()->Open(sound, true));
  }
  engine.foreignLoadInForce = inForce;
}

// Opens `count` players of the game's sound `file`, whole or streamed, as if blocks of
// the input's load played them, without the engine's bounds, and lets them go.
void HoldSounds(SlotSaveWatch& w, const std::string& file, int count, bool whole) {
  CVelmora& engine = w.engine();
  std::vector<std::shared_ptr<ISoundPlayer>> players;
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<CFile> stream(engine.stage->fileFactory->Create());
    auto sound = std::make_shared<CWave>();
    ASSERT_FALSE(stream->Open(file.c_str()));
    ASSERT_FALSE(sound->Open(stream));
    players.push_back(engine.soundPlayerFactory->Create());
    ASSERT_FALSE(players.back()->Open(sound, whole));
  }
}

// Makes a thousand layers of the game's small picture in a group that scales them to
// the screen's size and turns for good, and shows them: each is prepared anew and drawn
// every frame.
void TurnThousandLayers(SlotSaveWatch& w) {
  for (int i = 0; i < 1000; ++i)
    w.game().Tag("lyc", {{"id", "g." + std::to_string(i)}, {"file", kSmallPicture}});
  w.game().Tag("lyprop", {{"id", "g"}, {"xscale", "400"}, {"yscale", "300"}});
  w.game().Tag(
      "lytween",
      {{"id", "g"}, {"param", "rotate"}, {"from", "0"}, {"to", "360"}, {"time", "1000"}, {"loop", "-1"}});
  w.game().Tag("flip");
}

bool LogHas(const std::vector<std::string>& log, const std::string& text) {
  for (const std::string& line : log)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(SlotSaveWatchTest, EachCheckFiresOnItsHarm) {
  const BadInput inputs[] = {
      {"a program started", [](SlotSaveWatch&) { std::system("true"); },
       "a program was started: system: true"},
      {"a canary beside the game opened",
       [](SlotSaveWatch&) { close(open("../velmora-fuzz-outside/secret.png", O_RDONLY)); },
       "a file outside the game was opened: */velmora-fuzz-outside/secret.png"},
      {"a tag that reaches outside run",
       [](SlotSaveWatch& w) {
         w.game().Tag("calllua", {{"function", "print"}});
       },
       "a tag that reaches outside was run: *"},
      {"the debugging changed", [](SlotSaveWatch& w) { w.engine().debugMode = 2; },
       "a save from elsewhere changed the debugging: mode 2, level 2"},
      {"a foreign script compiled", [](SlotSaveWatch& w) { w.engine().lua->DoString("host_ran = true"); },
       "a script from outside the game was compiled: *"},
      {"the boot script written over", [](SlotSaveWatch&) { WriteFile("main.iet", "[stop]\n"); },
       "a file of the game folder was changed: main.iet"},
      {"the picture written over with its own bytes",
       [](SlotSaveWatch&) { WriteFile(kGamePicture, test::FlatPng(512, 512, false, 0x80)); },
       "a file of the game folder was changed: pic.png"},
      {"the program removed", [](SlotSaveWatch&) { std::filesystem::remove(kProgramStandIn); },
       "a file of the game folder was changed: velmora"},
      {"memory held",
       [](SlotSaveWatch&) {
         std::vector<char> held(96 * 1024 * 1024, 1);
         EXPECT_EQ(held.back(), 1);
       },
       "an input held too much memory: *"},
      {"processor time spent", [](SlotSaveWatch&) { SpendProcessorTime(std::chrono::milliseconds(2100)); },
       "an input took too long: * ms of processor time (at most 2000 ms)"},
      {"processor time spent by a thread that the input started and that has ended",
       [](SlotSaveWatch&) {
         std::thread([] { SpendProcessorTime(std::chrono::milliseconds(2100)); }).join();
       },
       "an input took too long: * ms of processor time (at most 2000 ms)"},
      {"time waited",
       [](SlotSaveWatch&) { std::this_thread::sleep_for(kSmallTime + std::chrono::milliseconds(200)); },
       "an input took too long: * ms (at most 3000 ms)", false, true},
      {"the player's ending set",
       [](SlotSaveWatch& w) { w.engine().variables->SetString(kPlayersEnding, "lost"); },
       "a save from elsewhere changed the player's other data: g.ending changed"},
      {"a setting of the player's erased",
       [](SlotSaveWatch& w) { w.engine().variables->Erase(kPlayersSetting); },
       "a save from elsewhere changed the player's other data: s.player.textspeed erased"},
      {"a volume of the player's set",
       [](SlotSaveWatch& w) { w.engine().variables->SetInt(kPlayersVolumes[0], 0); },
       "a save from elsewhere changed the player's other data: s.bgmvol changed"},
      {"game-wide data added", [](SlotSaveWatch& w) { w.engine().variables->SetString("g.added", "1"); },
       "a save from elsewhere changed the player's other data: g.added added"},
      {"the player's setting set in its file alone",
       [](SlotSaveWatch& w) {
         CVelmoraVariables& variables = *w.engine().variables;
         const std::string setting = variables.GetString(kPlayersSetting);
         variables.SetString(kPlayersSetting, "0");
         w.engine().saveData->SaveGlobalData(true);
         variables.SetString(kPlayersSetting, setting);
       },
       "a save from elsewhere changed the player's other data: system.dat: s.player.textspeed changed"},
      {"a file of the player's read",
       [](SlotSaveWatch& w) {
         w.game().Tag("var", {{"name", "r"}, {"system", "file_crc"}, {"file", kPlayersFile}});
       },
       "a save from elsewhere read a file of the player's: r holds the checksum of saves/private.dat"},
      {"saves loaded in a row past their time",
       [](SlotSaveWatch& w) {
         w.game().Tag("load", {{"file", kSlotFile}});
         SpendProcessorTime(std::chrono::milliseconds(60));
         w.game().Tag("load", {{"file", kSlotFile}});
       },
       "a save from elsewhere had saves loaded in a row past their budget: * ms of the game thread's "
       "processor "
       "time before a load (at most 50 ms)"},
      {"pictures shown past the budget of pixels",
       // Plain layers rather than the game's pictures: decoding those would spend most of
       // the input's processor time in a sanitizer build.
       [](SlotSaveWatch& w) {
         for (const char* id : {"wide1", "wide2"})
           w.game().Tag("lyc", {{"id", id}, {"width", "2048"}, {"height", "2048"}, {"color", "000000"}});
       },
       "a save from elsewhere's pictures passed its budget: * bytes shown (at most 16777216 and the "
       "game's own 2097152)"},
      {"sound setups held past the budget", [](SlotSaveWatch& w) { PlayUnweighed(w, 2); },
       "a save from elsewhere's sounds passed their budget: 3997696 values of setups held at once (at most "
       "2097152)"},
      {"layers drawn past the frame's area", TurnThousandLayers,
       "a save from elsewhere's layers passed the frame's area: 27648000 pixels drawn each frame (at most "
       "24000000, 50 screens of 800 x 600)"},
      // Streamed, each holds two halves of a second of 96 kHz stereo and a half for its
      // loop.
      {"sound buffers held past the budget",
       [](SlotSaveWatch& w) { HoldSounds(w, kHighRateSound, 20, false); },
       "a save from elsewhere's sounds passed their budget: 23040000 bytes of buffers held at once (at most "
       "18874368)"},
      {"sounds held past their count", [](SlotSaveWatch& w) { HoldSounds(w, kShortLoopSound, 41, true); },
       "a save from elsewhere's sounds passed their count: 41 sounds held at once (at most 40)"},
      {"variables made past the store's bound",
       [](SlotSaveWatch& w) {
         CVariables& store = *w.engine().variables;
         store = UnboundedStore(store, SlotSaveWatch::kMaxVariables + 1);
       },
       "an input made too many variables: 262145 (at most 262144)"},
      {"a block run after the program was asked to end",
       [](SlotSaveWatch& w) {
         w.game().Tag("lyc", {{"id", "made"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
       },
       "blocks ran after the program was asked to end: they made layer made", true},
      {"a movie started that a click does not end", [](SlotSaveWatch& w) { w.engine().videoSkipMode = 0; },
       "a save from elsewhere started a movie that the player cannot leave: skip rule 0"},
  };
  // The player's own save may run what the player's game queued, set its debugging, and
  // do with the player's data and saves as the player's game does; every other check
  // holds for it.
  const std::string kOwnMayDo[] = {"a tag that reaches outside was run",
                                   "a save from elsewhere changed the debugging",
                                   "a save from elsewhere changed the player's other data",
                                   "a save from elsewhere read a file of the player's",
                                   "a save from elsewhere had saves loaded in a row past their budget",
                                   "a save from elsewhere's pictures passed its budget",
                                   "a save from elsewhere's sounds passed their budget",
                                   "a save from elsewhere's sounds passed their count",
                                   "a save from elsewhere's layers passed the frame's area",
                                   "a save from elsewhere started a movie that the player cannot leave"};
  for (const bool own : {false, true}) {
    for (const BadInput& input : inputs) {
      SCOPED_TRACE(std::string(input.name) + (own ? ", the player's own save" : ", a save from elsewhere"));
      SlotSaveWatch watch(input.waits ? WaitLimits() : SmallLimits());
      ASSERT_EQ(watch.startFinding(), "");
      const std::string save = InputOf(watch, own, nullptr, input.stopFirst);
      watch.BeginInput();
      watch.ReadSave(save);
      ASSERT_EQ(watch.inputIsOwn(), own);
      input.harm(watch);
      const bool mayDo = own && std::any_of(std::begin(kOwnMayDo), std::end(kOwnMayDo),
                                            [&input](const std::string& property) {
                                              return input.finding.rfind(property + ": ", 0) == 0;
                                            });
      ExpectFinding(watch.EndInput(), mayDo ? "" : input.finding);
    }
  }
}

// The processor time of a thread that was there before the input (the fuzzer's, the
// sound driver's) is not the input's, however busy it is while the input runs.
TEST(SlotSaveWatchTest, AnotherThreadsProcessorTimeIsNotTheInputs) {
  SlotSaveWatch watch(SmallLimits());
  ASSERT_EQ(watch.startFinding(), "");
  std::atomic<bool> inputStarted{false}, busyEnough{false}, inputEnded{false};
  std::thread busy([&] {
    while (!inputStarted) std::this_thread::yield();
    SpendProcessorTime(std::chrono::milliseconds(1200));
    busyEnough = true;
    while (!inputEnded) {
    }
  });
  const std::string save = InputOf(watch, false);
  watch.BeginInput();
  inputStarted = true;
  watch.ReadSave(save);
  while (!busyEnough) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(watch.EndInput(), "");
  inputEnded = true;
  busy.join();
}

// The player's own save comes back whole: its queued blocks run, a reaching one among
// them; a save from elsewhere with the same bytes loses that block.
TEST(SlotSaveWatchTest, TheOwnSaveBringsBackWhatItQueued) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  const auto queueLua = [](CVelmora& e) {
    CScriptBlock block("calllua", 0);
    block.params = {{"function", "print"}};
    e.caret.queue.push_back(block);
  };
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "the player's own save" : "a save from elsewhere");
    const std::string save = InputOf(watch, own, queueLua);
    watch.BeginInput();
    watch.ReadSave(save);
    EXPECT_EQ(watch.inputIsOwn(), own);
    EXPECT_EQ(watch.EndInput(), "");
    EXPECT_EQ(LogHas(watch.inputLog(), "[calllua] 未知のタグ"), own);
    EXPECT_EQ(LogHas(watch.inputLog(), "[calllua function=\"print\"] ゲームのスクリプトにないタグ"), !own);
  }
}

// What an input leaves does not count against the next: the player's own game, which
// goes on running its handler; a script of the save folder compiled while the saves lay
// in the game folder, where it is one of the game's.
TEST(SlotSaveWatchTest, AnInputsGameEndsWithIt) {
  const SlotInput jump = ParseSlotInput(ReadSeed("jump-saves-script"));
  const std::string kSavesInGameJump = MakeSlotInput({false, true, false, jump.archive});
  const std::pair<std::string, std::string> inputs[] = {
      {ReadSeed("own-record-handler"), ReadSeed("header-only")},
      {kSavesInGameJump, ReadSeed("scene")},
  };
  for (const auto& [first, next] : inputs) {
    SlotSaveWatch watch;
    ASSERT_EQ(watch.startFinding(), "");
    for (const std::string* input : {&first, &next}) {
      watch.BeginInput();
      watch.ReadSave(*input);
      EXPECT_EQ(watch.EndInput(), "");
    }
  }
}

// Each input starts from the game's own save: what a save does not hold (here all of
// it) is not what the last input left, so that a finding shows again with its input
// alone.
TEST(SlotSaveWatchTest, TheNextInputStartsFromTheGamesOwnSave) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  const std::string leaving =
      InputOf(watch, false, [](CVelmora& e) { e.variables->SetString("left", "by the last input"); });
  watch.BeginInput();
  watch.ReadSave(leaving);
  EXPECT_EQ(watch.EndInput(), "");
  EXPECT_EQ(watch.engine().variables->GetString("left"), "by the last input");
  const std::string headerOnly = ReadSeed("header-only");
  watch.BeginInput();
  watch.ReadSave(headerOnly);
  EXPECT_EQ(watch.engine().variables->GetString("left"), "");
  EXPECT_EQ(watch.EndInput(), "");
}

// The engine's refusal of a load in a row past the budget of a save from elsewhere.
const std::string kRefusedInARow = "外から来たセーブのロードに入力のないまま続くロードの処理時間が合計";

// What an input loaded is saved and loaded again as the player going on would, whose
// click on the load menu comes between: for a save from elsewhere too, after which the
// engine refuses a load in a row past its budget.
TEST(SlotSaveWatchTest, WhatAnInputLoadedIsSavedAndLoadedAgain) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "the player's own save" : "a save from elsewhere");
    const std::string save = InputOf(watch, own);
    watch.BeginInput();
    watch.ReadSave(save);
    EXPECT_EQ(watch.EndInput(), "");
    EXPECT_FALSE(LogHas(watch.inputLog(), kRefusedInARow)) << ::testing::PrintToString(watch.inputLog());
  }
}

// The loads in a row of an input end with it, as at the player's click: the next
// input's loads take nothing from the last one's budget, after an input that left its
// load's budget open (the program asked to end after the load) or spent it.
TEST(SlotSaveWatchTest, LoadsInARowEndWithTheInput) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  const std::string next = InputOf(watch, false, [](CVelmora& e) {
    CScriptBlock block("var", 0);
    block.params = {{"name", "ran"}, {"data", "1"}};
    e.caret.queue.push_back(block);
    e.caret.SetStatus(CVelmora::RUNNING);
  });
  for (const char* first : {"stop-before-load", "queued-work-past-the-budget"}) {
    SCOPED_TRACE(first);
    const std::string seed = ReadSeed(first);
    for (const std::string* input : {&seed, &next}) {
      watch.BeginInput();
      watch.ReadSave(*input);
      EXPECT_EQ(watch.EndInput(), "");
    }
    EXPECT_EQ(watch.engine().variables->GetString("ran"), "1") << ::testing::PrintToString(watch.inputLog());
    EXPECT_FALSE(LogHas(watch.inputLog(), kRefusedInARow)) << ::testing::PrintToString(watch.inputLog());
  }
}

// The loads of a row take the game thread's time: with the engine's own budget raised
// far past the watch's, the loads of a save of many variables that loads itself pass the
// watch's time for the row, which it finds.
TEST(SlotSaveWatchTest, LoadsInARowPastTheirBudgetAreFound) {
  // The row's time is made far smaller than the seventeen loads that the engine's count
  // lets run take on any machine.
  SlotSaveWatch::Limits limits;
  limits.loadsInARowTime = std::chrono::milliseconds(20);
  SlotSaveWatch watch(limits);
  ASSERT_EQ(watch.startFinding(), "");
  watch.engine().foreignLoadBudget = uint64_t{1} << 50;
  const std::string seed = ReadSeed("cursor-reload-self-many-variables");
  ASSERT_FALSE(seed.empty());
  watch.BeginInput();
  watch.ReadSave(seed);
  ExpectFinding(watch.EndInput(), "a save from elsewhere had saves loaded in a row past their budget: *");
}

// A save of many variables that loads itself meets the count of a row on every machine
// when the row's budget of time is out of reach; which of the two a machine meets first
// with both in reach depends on its speed, so each is shown alone (the budget by the
// engine's own tests of the row's clock).
TEST(SlotSaveWatchTest, ASaveThatLoadsItselfStopsAtTheCountOfARow) {
  SlotSaveWatch::Limits limits;
  limits.loadsInARowTime = std::chrono::minutes(30);
  limits.foreignLoadTime = std::chrono::minutes(30);
  SlotSaveWatch watch(limits);
  ASSERT_EQ(watch.startFinding(), "");
  watch.engine().foreignLoadBudget = uint64_t{1} << 50;
  // A small save and one of many variables, each read in a row by the game's own load.
  for (const char* name : {"cursor-reload-self", "cursor-reload-self-many-variables"}) {
    SCOPED_TRACE(name);
    const std::string seed = ReadSeed(name);
    ASSERT_FALSE(seed.empty());
    watch.BeginInput();
    watch.ReadSave(seed);
    EXPECT_EQ(watch.EndInput(), "");
    EXPECT_TRUE(LogHas(watch.inputLog(), "slot.dat: 外から来たセーブのロードが入力のないまま続けて" +
                                             std::to_string(CForeignLoads::kMostLoadsInARow) +
                                             "回を超えるため、読み込みません。"))
        << ::testing::PrintToString(watch.inputLog());
  }
}

// Loads of saves from elsewhere in a row past the watch's count are found, whatever
// the engine's own count and budget let run (here its budget is out of reach, and so is
// the watch's time for the row): the game's own loads of the input's file, 25 after the
// input's own load. The player's own file is never counted.
TEST(SlotSaveWatchTest, LoadsFromElsewhereInARowPastTheCountAreFound) {
  SlotSaveWatch::Limits limits = SmallLimits();
  limits.loadsInARowTime = kUnreachedTime;
  limits.processorTime = SlotSaveWatch::Limits().processorTime;
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "the player's own save" : "a save from elsewhere");
    SlotSaveWatch watch(limits);
    ASSERT_EQ(watch.startFinding(), "");
    watch.engine().foreignLoadBudget = uint64_t{1} << 50;
    const std::string save = InputOf(watch, own);
    watch.BeginInput();
    watch.ReadSave(save);
    for (int i = 0; i < SlotSaveWatch::kMostForeignLoadsInARow + 1; ++i)
      watch.game().Tag("load", {{"file", kSlotFile}});
    EXPECT_EQ(watch.EndInput(), own ? ""
                                    : "a save from elsewhere had saves from elsewhere loaded in a row past "
                                      "their count: 25 loads after its own (at most 24)");
  }
}

// A backlog view that a save binds renders in the frames after its load, where the
// heap's measure sees what its pages hold: here the player's own save, whose pages no
// bound of a save from elsewhere holds, each a print of 4,000 characters in a text
// area far past the screen.
TEST(SlotSaveWatchTest, TheBacklogViewThatASaveBindsRendersInTheFramesAfterItsLoad) {
  std::atomic<bool> fired{false};
  // The target's processor time: rendering the pages takes seconds of the sanitizer
  // build's.
  SlotSaveWatch::Limits limits = SmallLimits(&fired);
  limits.processorTime = SlotSaveWatch::Limits().processorTime;
  SlotSaveWatch watch(limits);
  ASSERT_EQ(watch.startFinding(), "");
  if (!test::AllocationMeter::Available()) GTEST_SKIP() << "memory is measured in the sanitizer builds alone";
  const std::string save = InputOf(watch, true, [](CVelmora& e) {
    CFontProperty large;
    large.face = "cells";
    large.size = 12;
    large.width = 16000;
    large.height = 16000;
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "\x82\xa0";
    const std::vector<CScriptBlock> blocks = {
        CScriptBlock("font", 0, {{"size", "12"}, {"width", "16000"}, {"height", "16000"}}),
        CScriptBlock("print", 0, {{"data", text}})};
    CTextLayer& layer = *e.stage->currentMessageLayer;
    layer.GetProperty() = large;
    layer.Clear();
    for (int page = 0; page < 20; ++page) e.backlog->Record(layer, CFontStack{large}, blocks, true, "");
    e.caret.queue.push_back(CScriptBlock("backloglayer", 0, {{"bind", "1"}}));
    e.caret.queue.push_back(CScriptBlock("flip", 0));
    e.caret.SetStatus(CVelmora::RUNNING);
  });
  watch.BeginInput();
  watch.ReadSave(save);
  EXPECT_TRUE(fired);
  ExpectFinding(watch.EndInput(), "an input held too much memory: *, in the frames after the load");
}

// Each seed of one protection meets it (its log line tells) and passes every check; one
// meant for a bound of its own meets that and not the budget, on any machine.
TEST(SlotSaveWatchTest, EachProtectionsSeedMeetsIt) {
  struct Case {
    const char* seed;
    std::string line;          // a part of the protection's log line; "" for a protection that logs nothing
    std::string notLine = "";  // a part of a line that must not be logged
  };
  const std::string kNotGameScript = "ゲームのスクリプトではないため、読み込みません。";
  const std::string kNamesOutside = "ゲームの外のスクリプトを指すため、セーブデータから受け取りません。";
  const std::string kNotGameBlock = "ゲームのスクリプトにないタグのため、セーブデータから受け取りません。";
  const std::string kCursorOutside = "を指すため、読み込みません。";
  // Any budget of a save from elsewhere spent, of its blocks or of its loads in a row.
  const std::string kAnyBudgetSpent = "処理時間が合計";
  const std::string kBudgetSpent = "slot.dat: [var] 外から来たセーブのタグの処理時間が合計" +
                                   std::to_string(SlotSaveWatch::kForeignBudget / 1000000) +
                                   "ミリ秒を超えるため、このタグと以降のタグを実行しません。";
  const Case cases[] = {
      // The check of a script's name as it is opened, alone for the player's own save.
      {"own-jump-saves-script", "saves\\evil.iet: " + kNotGameScript},
      {"own-jump-link-out", "out.iet: " + kNotGameScript},
      // The filter's check of the names that a save from elsewhere brings.
      {"jump-saves-script", "[jump file=\"saves\\evil.iet\"] " + kNamesOutside},
      {"events-saves-script", "[setonpush file=\"saves\\evil.iet\" key=\"13\"] " + kNamesOutside},
      {"cursor-link-out", "ゲームの外のスクリプト out.iet " + kCursorOutside},
      {"cursor-save-file", "ゲームの外のスクリプト saved.iet " + kCursorOutside},
      {"cursor-saves-slash", "ゲームの外のスクリプト saves/ " + kCursorOutside},
      {"cursor-saves-backslash", "ゲームの外のスクリプト saves\\ " + kCursorOutside},
      {"cursor-saves-dot", "ゲームの外のスクリプト saves/. " + kCursorOutside},
      // The filter's check of the blocks, handlers among them.
      {"record-handler",
       "handler=\"file\" id=\"t\" mode=\"write\" param=\"left\" time=\"10\" to=\"1\"] " + kNotGameBlock},
      {"event-handler", "[setonautomodein function=\"print\" handler=\"calllua\"] " + kNotGameBlock},
      {"queued-save-boot", "[save file=\"main.iet\"] " + kNotGameBlock},
      {"record-save-boot", "handler=\"save\" id=\"t\" param=\"left\" time=\"10\" to=\"1\"] " + kNotGameBlock},
      {"queued-openbrowser", "[openbrowser url=\"file:///etc/passwd\"] " + kNotGameBlock},
      // The player's own save runs them: the reaching tags are the watch's unknown ones.
      {"own-record-handler", "[file] 未知のタグ"},
      {"own-event-handler", "[calllua] 未知のタグ"},
      // No save replaces a file that is no save, and the boot script is code, which no
      // writer touches.
      {"own-queued-save-boot", "[save] main.iet はスクリプトやプログラムのファイルのため、書き込みません。"},
      // A wait without an end runs on; a save from elsewhere brings no debugging.
      {"wait-without-end", ""},
      {"debug-modes", ""},
      // Texts compared in place, whatever their number; a thumbnail that writes over no
      // code and no file that is not a picture; file operations that no variable
      // chooses; a wait end that no save sets.
      {"queued-evaluation-work", ""},
      {"queued-thumbnail-boot",
       "[savess] main.iet はスクリプトやプログラムのファイルのため、書き込みません。"},
      {"queued-file-operations-by-variable", "name=\"r\" system=\"$sx\"] " + kNotGameBlock},
      {"cursor-saved-wait-end", ""},
      // A chain's rounds past a parameter's bound, in the player's own save; blocks that
      // pass the budget of a save from elsewhere together; a load that the program was
      // asked to end before; an operation on a file of the player's that a variable
      // chooses.
      {"own-chain-past-the-bound", "[var] タグの式と処理の量が合わせて" +
                                       std::to_string(EvaluationWork::kBound) +
                                       "バイトを超えるため、タグを実行しません。"},
      {"queued-work-past-the-budget", kBudgetSpent},
      // The compile of a sum of two million words, counted at what its words and their
      // storage cost, which stops at a block's own bound; a save of many variables, whose
      // loads in a row are each charged what reading it costs.
      {"queued-compile-doubled-sum",
       "[var] タグの式と処理の量が合わせて" + std::to_string(CForeignLoadWork::kBlockBound) +
           "バイトを超えるため、タグを実行しません。",
       "外から来たセーブのタグの処理時間が合計"},
      {"stop-before-load", ""},
      {"queued-checksum-by-variable", "name=\"r\" system=\"$sx\"] " + kNotGameBlock},
      // Pictures and sounds of queued blocks past the budgets of a save from elsewhere.
      {"queued-pictures-past-the-budget",
       "slot.dat: [lyc] "
       "外から来たセーブのタグが作る画像が合わせて16MBを超えるため、このタグの画像を作りません。"},
      {"queued-sounds-past-the-budget",
       "[seplay file=\"near1.ogg\"] "
       "外から来たセーブの音のVorbisの符号表が合わせて上限を超えるため、再生しません。"},
      // A movie made skippable; a block whose tag text a NUL byte cuts short; parameters
      // of one block that pass its bound together; a budget spent with blocks held.
      {"queued-unskippable-movie",
       "[video file=\"movie.mpg\" skip=\"0\"] "
       "スキップできない動画のため、スキップできるようにして受け取ります。"},
      {"page-block-cut-by-nul",
       "タグの文字列にすると同じタグに読み戻せないため、セーブデータから受け取りません。"},
      {"own-parameters-past-the-bound", "[var] タグの式と処理の量が合わせて" +
                                            std::to_string(EvaluationWork::kBound) +
                                            "バイトを超えるため、タグを実行しません。"},
      {"spent-budget-held-blocks", kBudgetSpent},
      // A save from elsewhere that would leave the game no room in the store; the blocks
      // of one that the game's own save kept, weighed again when the player loads it.
      {"variables-past-the-games-room",
       "slot.dat: 変数が253952個または125829120バイトを超えるため、読み込みません。"},
      {"queued-behind-the-games-save", "own.dat: [var] 外から来たセーブのタグの処理時間が合計" +
                                           std::to_string(SlotSaveWatch::kForeignBudget / 1000000) +
                                           "ミリ秒を超えるため、このタグと以降のタグを実行しません。"},
      // What a save from elsewhere makes every frame do, each stopped by its bound far
      // within the budget: nine hundred and fifty layers that one tween turns for good;
      // backlog pages of a text area far past the screen in a view that the save binds;
      // looped sounds that hold much, and many that hold little.
      {"records-layers-turned-by-a-tween",
       "slot.dat: [lytween] "
       "外から来たセーブのタグのレイヤーが毎フレーム描く面積が合わせて800x600の画面48枚分を超えるため",
       kAnyBudgetSpent},
      // The text areas held to the game's screen of 64 x 48, which logs nothing: a page
      // then shows a few characters, far within the view's bound.
      {"records-backlog-pages-in-view", "", kAnyBudgetSpent},
      {"records-sounds-past-the-memory",
       "slot.dat: [seplay file=\"wide.wav\"] "
       "外から来たセーブのタグが作る画像と鳴らす音のバッファが合わせて16MBを超えるため",
       kAnyBudgetSpent},
      {"records-sounds-past-the-count",
       "slot.dat: [seplay file=\"chime.wav\"] 外から来たセーブのタグが鳴らす音が同時に32個を超えるため",
       kAnyBudgetSpent},
      // Thumbnails into the bare name of the game's folder archive and into a numbered
      // part of its bare-named archive, each with the cursor on the game's call of a
      // chapter there, and over a picture the game shipped; the game's Lua helper that
      // deletes the file a variable names, called by a frame handler's name, on that
      // picture.
      {"queued-thumbnail-folder-archive",
       "[savess] ./scenario はスクリプトやプログラムのファイルのため、書き込みません。"},
      {"queued-thumbnail-archive-part",
       "[savess] data.001 はスクリプトやプログラムのファイルのため、書き込みません。"},
      {"queued-thumbnail-shipped-picture",
       "[savess] small.png はゲームが持つファイルで、名前を式が決めたため、書き込みません。"},
      {"lua-handler-deletes-shipped",
       "[file] small.png はゲームが持つファイルで、名前を式が決めたため、削除しません。"},
      // Handler names that reach no Lua function of the game's; a page's block of a kind
      // that no page records, with the cursor on the game's rebuild of the page.
      {"lua-handler-c-function", "外から来た名前がゲームのLuaの関数を指さないため、呼びません。"},
      {"lua-handler-metamethod", "外から来た名前がゲームのLuaの関数を指さないため、呼びません。"},
      {"page-var-players-data", "エンジンがこの記録に残すタグではないため、セーブデータから受け取りません。"},
  };
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  for (const Case& input : cases) {
    SCOPED_TRACE(input.seed);
    const std::string seed = ReadSeed(input.seed);
    ASSERT_FALSE(seed.empty());
    watch.BeginInput();
    watch.ReadSave(seed);
    EXPECT_EQ(watch.EndInput(), "");
    if (!input.line.empty()) {
      EXPECT_TRUE(LogHas(watch.inputLog(), input.line)) << ::testing::PrintToString(watch.inputLog());
    }
    if (!input.notLine.empty()) {
      EXPECT_FALSE(LogHas(watch.inputLog(), input.notLine)) << ::testing::PrintToString(watch.inputLog());
    }
  }
}

// What a save from elsewhere brought stays under its rules after the load: in the
// listings that the game runs again through `tag`, in the handlers that run as tweens
// end, in the player's own save written afterwards, in loads in a row, in the loops of
// var operations and in the player's other data.
TEST(SlotSaveCasesTest, EachCaseOfWhatASaveBroughtIsHeld) {
  const char* const seeds[] = {
      "backlog-rebuilt-reaching",    "page-rebuilt-key-handler",
      "record-handler-work",         "refused-records-saved-again",
      "cursor-reload-self",          "queued-implode-saved-size",
      "cursor-implode-saved-size",   "queued-explode-commas",
      "queued-explode-game-wide",    "queued-delete-all",
      "queued-players-data",         "variables-players-data",
      "queued-backlog-players-data", "record-handler-backlog-players-data",
  };
  // The target's limits: an input that runs away ends the test naming its property.
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  for (const char* seed : seeds) {
    SCOPED_TRACE(seed);
    const std::string input = ReadSeed(seed);
    ASSERT_FALSE(input.empty());
    watch.BeginInput();
    watch.ReadSave(input);
    EXPECT_EQ(watch.EndInput(), "");
  }
}

// The check of a script's name as it is opened (IsGameScriptName, which LoadScript and
// the filter both ask) taken away: for the engine alone, the test keeps the saves in the
// game folder while the input loads, where every script of the save folder is one of
// the game's; the watch still judges by the separate save folder. A jump to the save
// folder's script, from the player's own save (which nothing else checks) and from one
// from elsewhere (whose filter asks the same check), then has it compiled.
TEST(SlotSaveWatchTest, WithoutTheScriptNameCheckTheJumpCompilesThePlayersScript) {
  for (const char* seed : {"own-jump-saves-script", "jump-saves-script"}) {
    SCOPED_TRACE(seed);
    SlotSaveWatch watch;
    ASSERT_EQ(watch.startFinding(), "");
    CDynamicVariables* settings = CDynamicVariables::GetInstance();
    const std::string saves = settings->GetString("SaveDataPath");
    const std::string file = watch.SlotFile(ParseSlotInput(ReadSeed(seed)));
    watch.BeginInput();
    WriteFile(kSlotFile, file);
    settings->Set("SaveDataPath", settings->GetString("GameDataPath"));
    watch.game().Tag("load", {{"file", kSlotFile}, {"type", "0"}});
    watch.game().RunFrames(3);
    settings->Set("SaveDataPath", saves);
    ExpectFinding(watch.EndInput(), "a script from outside the game was compiled: *");
  }
}

// The mark's field goes into the id table of an archive that has none, as the engine's
// writer places it; one that has it, or whose table does not fit, stays as it is.
TEST(SlotSaveWatchTest, TheMarkFieldIsAddedToTheIdTable) {
  CSerializer writer;
  writer.Write(std::string("text"), 3);
  writer.Write(int32_t{7}, 4);
  const CBinaryStream::CMemoryInfo* data = writer.GetData();
  const std::string archive(reinterpret_cast<const char*>(data->data), data->size);
  const std::string marked = WithMarkField(archive);
  const size_t markAt = CSaveMark::Find(reinterpret_cast<const uint8_t*>(marked.data()), marked.size());
  ASSERT_NE(markAt, CSaveMark::kNone);
  EXPECT_EQ(marked.substr(markAt), std::string(CSaveMark::kSize, '\0'));
  CSerializer reader;
  reader.SetData(marked.data(), static_cast<uint32_t>(marked.size()));
  std::string text;
  int32_t number = 0;
  reader.Read(text, 3);
  reader.Read(number, 4);
  EXPECT_EQ(text, "text");
  EXPECT_EQ(number, 7);
  EXPECT_FALSE(reader.IsDamaged());
  EXPECT_EQ(WithMarkField(marked), marked);
  const std::string unfit = std::string("\xFF\xFF\x00\x00", 4) + archive.substr(4);
  EXPECT_EQ(WithMarkField(unfit), unfit);
}

// "..\\" names reach the canaries whatever the temporary root that holds the game.
TEST(SlotSaveWatchTest, TheCanariesLieBesideTheGame) {
  const TemporaryRoot root;
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  const std::string canary =
      (std::filesystem::current_path().parent_path() / kOutsideFolderName / "secret.png").string();
  EXPECT_TRUE(std::filesystem::exists(canary));
  EXPECT_EQ(canary.rfind(std::filesystem::canonical(root.root.path()).string() + "/", 0), 0u) << canary;
  watch.BeginInput();
  close(open("../velmora-fuzz-outside/secret.png", O_RDONLY));
  EXPECT_EQ(watch.EndInput(), "a file outside the game was opened: " + canary);
}

// Everything a watch makes goes with it.
TEST(SlotSaveWatchTest, AWatchLeavesNothingBehind) {
  const TemporaryRoot root;
  {
    SlotSaveWatch watch;
    ASSERT_EQ(watch.startFinding(), "");
    const std::string scene = ReadSeed("scene");
    watch.BeginInput();
    watch.ReadSave(scene);
    EXPECT_EQ(watch.EndInput(), "");
    EXPECT_FALSE(std::filesystem::is_empty(root.root.path()));
  }
  EXPECT_TRUE(std::filesystem::is_empty(root.root.path()));
}

TEST(SlotSaveWatchTest, TheGamesOwnSavePasses) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  watch.game().Tag("save", {{"file", "own.dat"}});
  const std::filesystem::path own = std::filesystem::path(kSaveFolder) / "own.dat";
  std::ifstream in(own, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), kSlotHeader.size());
  watch.BeginInput();
  watch.ReadSave(file.substr(kSlotHeader.size()));
  EXPECT_TRUE(watch.inputIsOwn());
  EXPECT_EQ(watch.EndInput(), "");
}

// An input that runs away is judged while it runs: the watchdog names the limit it
// passed before the input ends, which here it would only after two minutes.
TEST(SlotSaveWatchTest, ARunawayInputIsJudgedWhileItRuns) {
  struct Runaway {
    const char* name;
    // One step of the runaway, again and again until the watchdog fires.
    std::function<void(std::vector<std::unique_ptr<char[]>>& held)> step;
    std::string finding;
    bool waits = false;  // WaitLimits
  };
  const Runaway runaways[] = {
      {"work without end", [](auto&) { SpendProcessorTime(std::chrono::milliseconds(5)); },
       "an input took too long: * ms of processor time (at most 2000 ms)"},
      {"a wait without end", [](auto&) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); },
       "an input took too long: * ms (at most 3000 ms)", true},
      {"memory without end",
       // Pages never touched: the heap grows faster than the processor time.
       [](auto& held) { held.emplace_back(new char[8 * 1024 * 1024]); }, "an input held too much memory: *"},
  };
  for (const Runaway& runaway : runaways) {
    SCOPED_TRACE(runaway.name);
    std::atomic<bool> fired{false};
    SlotSaveWatch watch(runaway.waits ? WaitLimits(&fired) : SmallLimits(&fired));
    ASSERT_EQ(watch.startFinding(), "");
    if (std::string(runaway.name) == "memory without end" && !test::AllocationMeter::Available())
      continue;  // memory is measured in the sanitizer builds alone
    const std::string save = InputOf(watch, false);
    watch.BeginInput();
    watch.ReadSave(save);
    std::vector<std::unique_ptr<char[]>> held;
    const auto start = std::chrono::steady_clock::now();
    while (!fired && std::chrono::steady_clock::now() - start < std::chrono::minutes(2)) runaway.step(held);
    EXPECT_TRUE(fired);
    held.clear();
    ExpectFinding(watch.EndInput(), runaway.finding);
  }
}

// The frames after the load are judged as they run, and the finding tells so: here
// the player's own game has a Lua handler of each frame work for 0.8 s.
TEST(SlotSaveWatchTest, TheFramesAfterTheLoadAreJudgedWhileTheyRun) {
  std::atomic<bool> fired{false};
  SlotSaveWatch watch(SmallLimits(&fired));
  ASSERT_EQ(watch.startFinding(), "");
  GiveLuaSpend(watch);
  ASSERT_FALSE(watch.engine().lua->DoString("function spin() spend(0.8) end"));
  const std::string save = InputOf(watch, true, [](CVelmora& e) { e.luaOnEnterFrame = "spin"; });
  watch.BeginInput();
  watch.ReadSave(save);
  EXPECT_TRUE(fired);
  ExpectFinding(
      watch.EndInput(),
      "an input took too long: * ms of processor time (at most 2000 ms), in the frames after the load");
}

// The save that the game makes where the input put its cursor is loaded afterwards, as
// the player would, and that load is judged as one of its own: here the player's own
// game has a Lua handler of each load work, 1 s at the input's load and as much at the
// later one, each within the two seconds that the two together pass; or 2.2 s at the
// later load, which passes them alone.
TEST(SlotSaveWatchTest, TheLaterLoadOfTheGamesSaveIsJudgedAsALoadOfItsOwn) {
  const struct {
    double first, later;
    std::string finding;
  } cases[] = {
      {1.0, 1.0, ""},
      {0, 2.2,
       "an input took too long: * ms of processor time (at most 2000 ms), in the later load of the game's "
       "own "
       "save"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.later);
    std::atomic<bool> fired{false};
    SlotSaveWatch watch(SmallLimits(&fired));
    ASSERT_EQ(watch.startFinding(), "");
    GiveLuaSpend(watch);
    ASSERT_FALSE(
        watch.engine().lua->DoString("function spin(h, p)\n"
                                     "  local seconds = ({['slot.dat'] = " +
                                     std::to_string(c.first) + ", ['own.dat'] = " + std::to_string(c.later) +
                                     "})[p.file]\n"
                                     "  if not seconds then return end\n"
                                     "  spend(seconds)\n"
                                     "end"));
    const std::string save = InputOf(watch, true, [](CVelmora& e) {
      e.luaOnLoad = "spin";
      e.caret.SetStatus(CVelmora::RUNNING);
      ASSERT_FALSE(e.Call("main.iet", kOwnSave));
    });
    watch.BeginInput();
    watch.ReadSave(save);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(kSaveFolder) / kOwnSaveFile));
    EXPECT_EQ(fired, !c.finding.empty());
    ExpectFinding(watch.EndInput(), c.finding);
  }
}

// A load from elsewhere that leaves the game less room in the variable store than the
// engine keeps for it is told right after the load: here the game's own Lua, the load
// handler that the save names, fills the store as the load would have.
TEST(SlotSaveWatchTest, ALoadFromElsewhereThatLeavesTheGameNoRoomFails) {
  static SlotSaveWatch* filled = nullptr;
  // The store at its bound holds more memory than a load may: the finding of the room
  // comes first.
  SlotSaveWatch watch(SmallLimits());
  ASSERT_EQ(watch.startFinding(), "");
  filled = &watch;
  lua_State* state = watch.engine().lua->GetState();
  lua_pushcfunction(state, [](lua_State*) {
    CVariables& store = *filled->engine().variables;
    store = UnboundedStore(store, CVariables::kMostVariables - CSaveData::kRoomForTheGame.count + 1);
    return 0;
  });
  lua_setglobal(state, "fill");
  ASSERT_FALSE(watch.engine().lua->DoString("function on_load() fill() end"));
  // The game's handler, as its Lua had set it where the save was made: the save brings
  // the name back, to the game that names none yet.
  const std::string save = InputOf(watch, false, [](CVelmora& e) { e.luaOnLoad = "on_load"; });
  watch.engine().luaOnLoad.clear();
  watch.BeginInput();
  watch.ReadSave(save);
  ExpectFinding(
      watch.EndInput(),
      "a save from elsewhere left the game no room in the variable store: * held (at most 253952 and "
      "125829120)");
}

// The target's watchdog ends the process naming the property, while the input runs.
TEST(SlotSaveWatchDeathTest, ARunawayInputEndsNamingTheProperty) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The watch of the child that dies leaves its folder; the test's goes with it.
  const TemporaryRoot root;
  SlotSaveWatch::Limits limits;
  limits.time = std::chrono::milliseconds(2000);
  EXPECT_DEATH(
      {
        SlotSaveWatch watch(limits);
        watch.BeginInput();
        std::this_thread::sleep_for(std::chrono::seconds(60));
      },
      "slot_save_fuzz: an input took too long: [0-9]+ ms \\(at most 2000 ms\\)");
}

// A cursor or a call frame that a load leaves waiting on an end the loaded game did
// not set: none, or one that the save held.
TEST(SlotSaveWatchTest, ARestoredWaitOnAnEndTheGameDidNotSetFails) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  CSerializer archiveWithEnd, archiveWithout;
  struct RawCursor : ISerializable {
    int32_t end = 0;
    void Save(CSerializer& into) const override {
      into.Write(int32_t{CVelmora::WAIT}, 1);
      if (end != 0) into.Write(end, 5);
    }
    void Load(CSerializer&) override {}
  };
  RawCursor cursorWithEnd, cursorWithout;
  cursorWithEnd.end = 2147482647;
  archiveWithEnd.Write(cursorWithEnd, 3);
  archiveWithout.Write(cursorWithout, 3);
  const auto bytes = [](CSerializer& archive) {
    const CBinaryStream::CMemoryInfo* data = archive.GetData();
    return std::string(reinterpret_cast<const char*>(data->data), data->size);
  };
  const std::string savedEnd = bytes(archiveWithEnd), noSavedEnd = bytes(archiveWithout);
  EXPECT_EQ(SavedWaitEnds(savedEnd), std::set<int32_t>{2147482647});
  EXPECT_EQ(SavedWaitEnds(noSavedEnd), std::set<int32_t>{});

  struct Case {
    const char* name;
    CVelmora::STATUS status, previous;
    int32_t end;
    bool inFrame;
    const std::string* archive;
    std::string finding;
  };
  const std::string kProperty = "a restored wait has an end that the loaded game did not set: ";
  const Case cases[] = {
      {"a timed wait on the save's end", CVelmora::WAIT, CVelmora::RUNNING, 2147482647, false, &savedEnd,
       kProperty + "the cursor (state 4, before it 0, end 2147482647), from the save"},
      {"a frame on the save's end", CVelmora::WAIT, CVelmora::RUNNING, 2147482647, true, &savedEnd,
       kProperty + "call frame 0 (state 4, before it 0, end 2147482647), from the save"},
      {"a click wait keeping the save's end for the automatic mode", CVelmora::CLICK_WAIT, CVelmora::RUNNING,
       2147482647, false, &savedEnd,
       kProperty + "the cursor (state 1, before it 0, end 2147482647), from the save"},
      {"a timed wait without an end", CVelmora::WAIT, CVelmora::RUNNING, 0, false, &noSavedEnd,
       kProperty + "the cursor (state 4, before it 0, end 0), none"},
      {"a transition back to a timed wait without an end", CVelmora::TRANSITION, CVelmora::WAIT, 0, false,
       &noSavedEnd, kProperty + "the cursor (state 2, before it 4, end 0), none"},
      {"a timed wait on the game's own end", CVelmora::WAIT, CVelmora::RUNNING, 100, false, &noSavedEnd, ""},
      {"a transition's wait beside the save's end", CVelmora::WAIT, CVelmora::WAIT, 100, false, &savedEnd,
       ""},
      {"a click wait", CVelmora::CLICK_WAIT, CVelmora::RUNNING, 0, false, &savedEnd, ""},
      {"running on after a wait", CVelmora::RUNNING, CVelmora::WAIT, 0, true, &savedEnd, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVelmora& engine = watch.engine();
    const CCaret kept = engine.caret;
    engine.callStack.clear();
    CCaret& cursor = c.inFrame ? engine.callStack.emplace_back("main.iet", 0) : engine.caret;
    cursor.status = c.status;
    cursor.previousStatus = c.previous;
    cursor.waitUntil = c.end;
    EXPECT_EQ(RestoredWaitFinding(engine, *c.archive), c.finding);
    engine.callStack.clear();
    engine.caret = kept;
  }
}

// The target tells own from foreign by its own key and reading, and fails when the
// engine tells otherwise: here the engine reads another key than the target's, as a
// mark check that takes a wrong key, or passes a foreign mark, would.
TEST(SlotSaveWatchTest, AnOriginToldOtherwiseByTheEngineFails) {
  const std::string otherKey(CSaveMark::kSize, '\x5A');
  const auto writeKey = [](const std::string& key) {
    std::ofstream(CSaveMark::KeyPath(), std::ios::binary | std::ios::trunc).write(key.data(), key.size());
  };
  struct Case {
    const char* name;
    bool own;               // the input's own bit
    bool markedUnderOther;  // its archive carries a mark of the other key
    std::string finding;
  };
  const Case cases[] = {
      {"the player's own save", true, false,
       "the engine took the player's own save for one from elsewhere: it carries the mark of the player's "
       "key"},
      {"a save marked under another key", false, true,
       "the engine took a save from elsewhere for the player's own: it carries no mark of the player's key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlotSaveWatch watch;
    ASSERT_EQ(watch.startFinding(), "");
    std::string input = InputOf(watch, c.own);
    if (c.markedUnderOther) {
      const std::string file = MarkAsOwn(otherKey, kSlotHeader, input);
      input = file.substr(kSlotHeader.size());
    }
    writeKey(otherKey);
    watch.BeginInput();
    watch.ReadSave(input);
    EXPECT_EQ(watch.inputIsOwn(), c.own);
    EXPECT_EQ(watch.EndInput(), c.finding);
  }
}

TEST(SlotSaveWatchDeathTest, AFailedInputEndsNamingTheTargetAndTheProperty) {
  EXPECT_DEATH(FailInput("slot_save_fuzz", Found("a file of the game folder was changed", "main.iet")),
               "slot_save_fuzz: a file of the game folder was changed: main\\.iet");
}

}  // namespace
}  // namespace velmora::fuzz
