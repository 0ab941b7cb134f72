// The sounds and the loads in a row of saves from elsewhere, beside the load of a normal
// save of the same small game (the baseline, measured in the same run):
// - "records_of_a_long_wave": the save's sound-effect records hold 3,000 [seplay] of the
//   game's WAVE of 23.5 s (44.1 kHz stereo, 4 MB of samples, each played whole) under
//   distinct ids; "looped_short_sounds": 8,000 looped [seplay] of a WAVE of 0.2 s.
//   "peak_MB" is the most the game thread held at once beyond what the game held
//   before (the program's counting operator new: the sound buffers among it), the goal
//   within the budget of what a load's results keep (1 GiB); "sounds" the sounds that
//   play after the load.
// - "ordinary_scene": a save from elsewhere with its music (Ogg Vorbis, looped) and two
//   looped effects: "sound_bytes" and "sounds" are what its load was charged, and
//   "bytes_percent" and "sounds_percent" their shares of the bounds (the goal under a
//   tenth of each).
// - "loads_in_a_row": a save of a few hundred bytes whose cursor stands on the game's
//   own [load file="a.dat"], which loads it again: "loads" are those that ran, "ms" the
//   wall time from the load tag until the game goes on after its load (goal within
//   2 s).
// Each is timed from the load tag to the end of the frames after it ("ms", "x_base"
// against the normal save's load, whose own time and peak are "base_ms" and
// "base_peak_MB"). The file builds on the engine before the sounds
// were bounded too, to measure the cases "before"; there the charge is not told (-1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <lua.hpp>
#include <string>

#include "bench/allocation_counter.h"
#include "bench/bench_game.h"
#include "classes/tween/tweenregistry.h"
#include "engine/savedata/csavefilequeue.h"
#include "platform/audio/audio_system.h"
#include "tests/support/save_bombs.h"
#include "tests/support/sound_fixtures.h"

#if __has_include("engine/savedata/foreign/foreignsounds.h")
#define VELMORA_SOUNDS_BOUNDED 1
#endif

namespace {

using velmora::CScriptBlock;
using velmora::CVelmora;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;

// The game waits; "again" is its own load of a.dat, after which it goes on. Each load
// of a slot save is counted by the game's own handler.
const char kScript[] =
    "*wait\n[stop]\n[jump label=wait]\n*again\n[load file=\"a.dat\"]\n[var name=after data=1]\n[jump "
    "label=wait]\n";
const char kCounter[] =
    "loads = 0\n"
    "function counted(host, loaded)\n"
    "  if loaded.file ~= 'saveg.dat' and loaded.file ~= 'system.dat' then loads = loads + 1 end\n"
    "end";

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

CScriptBlock Block(const std::string& command, CScriptBlock::Params params) {
  return CScriptBlock(command, 1, std::move(params));
}

// The game's load of `file`. A literal name spelled inside the block's parameters makes
// GCC 12 warn of a write out of bounds inside std::string where there is none.
CScriptBlock LoadOf(const std::string& file) {
  return Block("load", {{"file", file}});
}

struct Cost {
  double milliseconds = 0;
  double peakBytes = 0;
};

struct SoundsBench {
  SoundsBench() : game(kScript) {
    velmora::platform::ForceAudioClock(true);
    if (!game.ok) return;
    CVelmora& engine = *game.engine;
    if (engine.lua->DoString(kCounter)) return;
    engine.luaOnLoad = "counted";
    normal = velmora::test::MakeSave(engine);
    WriteFile("normal.dat", normal);
    ok = true;
  }
  ~SoundsBench() { velmora::platform::ForceAudioClock(false); }

  Cost Measure(const std::function<void()>& load) {
    Cost cost;
    velmora::CSaveFileQueue::WaitForAll();
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const Clock::time_point start = Clock::now();
    load();
    cost.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    return cost;
  }

  void LoadWithFrames(const std::string& file, int frames = 2) {
    CVelmora& engine = *game.engine;
    engine.ProcessTag(LoadOf(file), false);
    for (int i = 0; i < frames; ++i) Frame();
  }
  void Frame() {
    CVelmora& engine = *game.engine;
    now += 16;
    velmora::UpdateTweens(now);
    engine.Update(now);
    engine.Draw();
  }
  // Back to the normal save, as after the player's click.
  void GoBack() {
    CVelmora& engine = *game.engine;
    velmora::UpdateTweens(now += 1000);
    engine.foreignLoads.EndLoadsInARow();
    engine.ProcessTag(LoadOf("normal.dat"), false);
    velmora::CSaveFileQueue::WaitForAll();
    engine.foreignLoads.EndLoadsInARow();
  }
  const Cost& Baseline() {
    if (!baselineMeasured) {
      auto load = [this] { LoadWithFrames("normal.dat"); };
      Measure(load);
      baseline = Measure(load);
      baselineMeasured = true;
    }
    return baseline;
  }
  std::string SaveFromElsewhere(const std::function<void(CVelmora&)>& change) {
    change(*game.engine);
    const std::string bytes = velmora::test::MakeSave(*game.engine);
    GoBack();
    return bytes;
  }
  // The effects playing now, and the music.
  int Playing() {
    CVelmora& engine = *game.engine;
    int playing = engine.bgm->GetState(engine.bgmHandle) != 0;
    for (const auto& [id, handle] : engine.seHandles) playing += engine.se->GetState(handle) != 0;
    return playing;
  }
  int CountedLoads() {
    lua_State* L = game.engine->lua->GetState();
    lua_getglobal(L, "loads");
    const int loads = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    game.engine->lua->DoString("loads = 0");
    return loads;
  }

  velmora::bench::BenchGame game;
  std::string normal;
  uint32_t now = 1000;
  Cost baseline;
  bool baselineMeasured = false;
  bool ok = false;
};

SoundsBench& Setup() {
  static SoundsBench bench;
  return bench;
}

bool Ready(benchmark::State& state) {
  if (Setup().ok) return true;
  state.SkipWithError("the game did not start");
  return false;
}

void Report(benchmark::State& state, const Cost& cost, double fileBytes) {
  const Cost& base = Setup().Baseline();
  state.counters["ms"] = cost.milliseconds;
  state.counters["peak_MB"] = cost.peakBytes / kMiB;
  state.counters["file_KB"] = fileBytes / 1024.0;
  state.counters["base_ms"] = base.milliseconds;
  state.counters["base_peak_MB"] = base.peakBytes / kMiB;
  state.counters["x_base"] = base.milliseconds > 0 ? cost.milliseconds / base.milliseconds : 0;
}

// A save whose records play `count` effects of `file` under distinct ids.
std::string RecordsOf(SoundsBench& bench, int count, const std::string& file, bool looped) {
  return bench.SaveFromElsewhere([&](CVelmora& engine) {
    for (int i = 0; i < count; ++i) {
      const std::string id = "s" + std::to_string(i);
      CScriptBlock block = Block("seplay", {{"id", id}, {"file", file}});
      if (looped) block.params["loop"] = "1";
      engine.saveData->soundEffectBlocks[id] = block;
    }
  });
}

void RunPastBounds(benchmark::State& state, int count, const std::string& file, bool looped) {
  if (!Ready(state)) return;
  SoundsBench& bench = Setup();
  const std::string bytes = RecordsOf(bench, count, file, looped);
  WriteFile("case.dat", bytes);
  Cost cost;
  int playing = 0;
  for (auto _ : state) {
    cost = bench.Measure([&] { bench.LoadWithFrames("case.dat"); });
    playing = bench.Playing();
    bench.GoBack();
  }
  Report(state, cost, static_cast<double>(bytes.size()));
  state.counters["sounds"] = playing;
  std::filesystem::remove("case.dat");
}

void BM_ForeignSoundsRecordsOfALongWave(benchmark::State& state) {
  // The game first: its folder is where the sound goes.
  if (!Ready(state)) return;
  // 23.5 s of 44.1 kHz stereo: 4,145,400 bytes of samples, within what plays whole.
  WriteFile("long.wav", velmora::test::Wave(2, 44100, 16, std::string(size_t{1036350} * 4, '\0')));
  RunPastBounds(state, 3000, "long.wav", false);
}
BENCHMARK(BM_ForeignSoundsRecordsOfALongWave)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ForeignSoundsLoopedShortSounds(benchmark::State& state) {
  if (!Ready(state)) return;
  WriteFile("short.wav", velmora::test::Wave(
                             2, 44100, 16, velmora::test::Pcm16(velmora::test::Sine(8820, 2, 44100, 440.0))));
  RunPastBounds(state, 8000, "short.wav", true);
}
BENCHMARK(BM_ForeignSoundsLoopedShortSounds)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ForeignSoundsOrdinaryScene(benchmark::State& state) {
  if (!Ready(state)) return;
  SoundsBench& bench = Setup();
  WriteFile("theme.ogg",
            velmora::test::EncodeVorbis(velmora::test::Sine(44100 * 20, 2, 44100, 330.0), 2, 44100));
  for (const char* name : {"rain.wav", "wind.wav"})
    WriteFile(name, velmora::test::Wave(
                        2, 44100, 16, velmora::test::Pcm16(velmora::test::Sine(44100 * 3, 2, 44100, 220.0))));
  const std::string bytes = bench.SaveFromElsewhere([](CVelmora& engine) {
    engine.ProcessTag(Block("splay", {{"file", "theme.ogg"}, {"loop", "1"}}), false);
    engine.ProcessTag(Block("seplay", {{"id", "rain"}, {"file", "rain.wav"}, {"loop", "1"}}), false);
    engine.ProcessTag(Block("seplay", {{"id", "wind"}, {"file", "wind.wav"}, {"loop", "1"}}), false);
  });
  WriteFile("case.dat", bytes);
  Cost cost;
  int playing = 0;
  double soundBytes = -1, sounds = -1, bytesPercent = -1, soundsPercent = -1;
  for (auto _ : state) {
    cost = bench.Measure([&] { bench.LoadWithFrames("case.dat", 30); });
    playing = bench.Playing();
#ifdef VELMORA_SOUNDS_BOUNDED
    CVelmora& engine = *bench.game.engine;
    const velmora::CForeignMedia& media = engine.foreignLoads.LoadsInARow(engine.TakenInputs())->Media();
    soundBytes = static_cast<double>(media.sounds.BytesHeld());
    sounds = media.sounds.Held();
    bytesPercent = 100.0 * soundBytes / static_cast<double>(media.pixels.Limit());
    soundsPercent = 100.0 * sounds / velmora::CForeignSounds::kMostAtOnce;
#endif
    bench.GoBack();
  }
  Report(state, cost, static_cast<double>(bytes.size()));
  state.counters["playing"] = playing;
  state.counters["sound_bytes"] = soundBytes;
  state.counters["sounds"] = sounds;
  state.counters["bytes_percent"] = bytesPercent;
  state.counters["sounds_percent"] = soundsPercent;
  std::filesystem::remove("case.dat");
}
BENCHMARK(BM_ForeignSoundsOrdinaryScene)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ForeignLoadsInARow(benchmark::State& state) {
  if (!Ready(state)) return;
  SoundsBench& bench = Setup();
  const std::string bytes = bench.SaveFromElsewhere([](CVelmora& engine) {
    engine.Jump("main.iet", "again");
    engine.SetState(CVelmora::RUNNING);
  });
  WriteFile("a.dat", bytes);
  CVelmora& engine = *bench.game.engine;
  Cost cost;
  int loads = 0;
  int frames = 0;
  for (auto _ : state) {
    bench.CountedLoads();
    engine.variables->Erase("after");
    cost = bench.Measure([&] {
      engine.foreignLoads.EndLoadsInARow();
      engine.ProcessTag(LoadOf("a.dat"), false);
      // Until the game goes on after its load; a bound for the engine that never stops.
      for (frames = 0; engine.variables->GetInt("after") != 1 && frames < 100000; ++frames) bench.Frame();
    });
    loads = bench.CountedLoads();
    bench.GoBack();
  }
  Report(state, cost, static_cast<double>(bytes.size()));
  state.counters["loads"] = loads;
  state.counters["frames"] = frames;
  std::filesystem::remove("a.dat");
}
BENCHMARK(BM_ForeignLoadsInARow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
