// Slot saves of a rich scene: 200 layers with their replay records (made, moved,
// faded, edited, bound to a click), 101 backlog pages of the benchmark font and 2000
// variables.
// - saving it (the state gathered, marked, written through a temporary file that
//   reaches the disk, renamed) beside gathering the same state and writing its bytes
//   with a plain write; the fsync that the safe write adds, and the mark (the key read,
//   the file signed), are measured on their own;
// - loading it (file read, checked, the game reset, the records replayed, the first
//   frame drawn) beside running the same tags as a script does and drawing the frame;
// - the frame in which the script enters a click wait with automatic saving mode 2
//   (the state written as autosave.dat), beside the same frame without it, and the
//   time until the file is in place on the disk.
// Save files that the game finishes beside it are in place before the next step is
// timed: each step starts, as in a game, long after the last save.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_game.h"
#include "bench/bench_text_page.h"
#include "classes/serialize/cserializer.h"
#include "classes/tween/tweenregistry.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/csavefilequeue.h"
#include "engine/savedata/savemark.h"

namespace {

using velmora::CSaveFileQueue;
using velmora::CScriptBlock;
using velmora::CVelmora;
using velmora::bench::BenchGame;

constexpr int kLayers = 200;
constexpr int kVariables = 2000;

CScriptBlock Block(const std::string& command, const CScriptBlock::Params& params) {
  CScriptBlock block(command, 1);
  block.params = params;
  return block;
}

struct SaveBench {
  SaveBench() : game("*wait\n[@]\n[jump label=wait]\n"), path(velmora::bench::FontPath()) {
    ok = game.ok && !path.empty();
    if (!ok) return;
    CVelmora& engine = *game.engine;
    velmora::CDynamicVariables::GetInstance()->Set("SaveDataPath", std::filesystem::current_path().string());
    // The font belongs to the scene: a load brings it back, so the script sets it too.
    scene.push_back(
        Block("fontdefault", {{"face", path}, {"size", "24"}, {"width", "1200"}, {"height", "640"}}));
    scene.push_back(Block("fontinit", {}));
    for (int i = 0; i < kLayers; ++i) {
      const std::string id = "scene." + std::to_string(i);
      scene.push_back(Block("lyc", {{"id", id}, {"width", "64"}, {"height", "48"}, {"color", "80FF8040"}}));
      scene.push_back(
          Block("lyprop", {{"id", id}, {"left", std::to_string(i * 3)}, {"top", std::to_string(i)}}));
      scene.push_back(Block("lyprop", {{"id", id}, {"alpha", "200"}, {"xscale", "120"}}));
      scene.push_back(Block("lyedit", {{"id", id}, {"mode", "negate"}}));
      scene.push_back(Block("lyevent", {{"id", id}, {"type", "click"}, {"mode", "init"}, {"label", "wait"}}));
    }
    for (int i = 0; i < kVariables; ++i)
      scene.push_back(
          Block("var", {{"name", "v" + std::to_string(i)}, {"data", "value " + std::to_string(i)}}));
    for (size_t page = 0; page < velmora::CBackLog::kMaxPages; ++page) {
      scene.push_back(
          Block("print", {{"data", "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8 " + std::to_string(page)}}));
      scene.push_back(Block("rp", {}));
    }
    scene.push_back(Block("print", {{"data", "\x82\xa9\x82\xab"}}));
    scene.push_back(Block("flip", {}));
    for (const CScriptBlock& block : scene) engine.ProcessTag(block, false);
    engine.Draw();
    ok = engine.backlog->GetPages().size() == velmora::CBackLog::kMaxPages &&
         engine.saveData->layerRecords.size() == static_cast<size_t>(kLayers);
  }
  // The state's archive and a plain write of it, as any program would save it.
  size_t SerializeAndWrite() {
    velmora::CSerializer state;
    game.engine->saveData->WriteState(state, true);
    const auto* data = state.GetData();
    const int file = open("plain.dat", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const ssize_t written = write(file, data->data, data->size);
    close(file);
    return written < 0 ? 0 : static_cast<size_t>(written);
  }

  BenchGame game;
  std::string path;
  std::vector<CScriptBlock> scene;
  bool ok = false;
};

SaveBench& Setup() {
  static SaveBench bench;
  return bench;
}

bool Ready(benchmark::State& state) {
  if (Setup().ok) return true;
  state.SkipWithError(
      "no CJK font file found through fontconfig (fonts-noto-cjk), or the scene was not built");
  return false;
}

template <typename F>
double MillisecondsEach(int count, F&& run) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / count;
}

void BM_SaveRichScene(benchmark::State& state) {
  if (!Ready(state)) return;
  SaveBench& bench = Setup();
  CVelmora& engine = *bench.game.engine;
  size_t bytes = 0;
  for (auto _ : state) {
    double save = 0, plain = 0, sync = 0;
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
      save += MillisecondsEach(4, [&] { engine.saveData->Save("slot.dat", true); }) / kRounds;
      // Each fsync hands the bytes just written to the disk, as the save's own does.
      for (int i = 0; i < 4; ++i) {
        plain += MillisecondsEach(1, [&] { bytes = bench.SerializeAndWrite(); }) / (4 * kRounds);
        sync += MillisecondsEach(1,
                                 [&] {
                                   const int file = open("plain.dat", O_WRONLY);
                                   fsync(file);
                                   close(file);
                                 }) /
                (4 * kRounds);
      }
    }
    // What the mark adds to each save: the key read from the user's data folder, the
    // mark's field found in the archive and the whole file signed.
    velmora::CSerializer marked;
    engine.saveData->WriteState(marked, true);
    velmora::CSaveMark::Reserve(marked);
    const auto* archive = marked.GetData();
    std::string header;
    velmora::CSaveFileHeader('S').AppendTo(header);
    velmora::CSaveMark mark;
    const double marking = MillisecondsEach(20, [&] {
      mark.TakeKeyForMarking();
      const size_t at = velmora::CSaveMark::Find(archive->data, archive->size);
      benchmark::DoNotOptimize(mark.Sign(header, archive->data, archive->size, at));
    });
    state.counters["save_ms"] = save;
    state.counters["base_ms"] = plain;
    state.counters["fsync_ms"] = sync;
    state.counters["x_base"] = save / plain;
    state.counters["x_base_without_fsync"] = (save - sync) / plain;
    state.counters["mark_ms"] = marking;
    state.counters["mark_share_of_save"] = marking / save;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveRichScene)->Iterations(3)->Unit(benchmark::kMillisecond);

// GCC 12 at -O2 sees the parameters' one-pair initializer list copy from before its std::string
// (offset -48 of an 80-byte temporary): a false positive of the inlined copy.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
void BM_LoadRichScene(benchmark::State& state) {
  if (!Ready(state)) return;
  SaveBench& bench = Setup();
  CVelmora& engine = *bench.game.engine;
  engine.saveData->Save("slot.dat", true);
  for (auto _ : state) {
    double load = 0, script = 0;
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < 3; ++i) {
        load += MillisecondsEach(1,
                                 [&] {
                                   engine.ProcessTag(Block("load", {{"file", "slot.dat"}}), false);
                                   engine.Draw();
                                 }) /
                (3 * kRounds);
        CSaveFileQueue::WaitForAll();
        script += MillisecondsEach(1,
                                   [&] {
                                     engine.Init();
                                     for (const CScriptBlock& block : bench.scene)
                                       engine.ProcessTag(block, false);
                                     engine.Draw();
                                   }) /
                  (3 * kRounds);
      }
    }
    state.counters["load_ms"] = load;
    state.counters["base_ms"] = script;
    state.counters["x_base"] = load / script;
  }
}
#pragma GCC diagnostic pop
BENCHMARK(BM_LoadRichScene)->Iterations(3)->Unit(benchmark::kMillisecond);

// The frame of the game thread in which the click wait is reached: the jump back and
// the click-wait tag, with or without autosave.dat written in it.
void BM_ClickWaitFrameWithAutosave(benchmark::State& state) {
  if (!Ready(state)) return;
  SaveBench& bench = Setup();
  CVelmora& engine = *bench.game.engine;
  engine.ProcessTag(Block("load", {{"file", "slot.dat"}}), false);
  uint32_t now = 0;
  auto frame = [&](int32_t mode) {
    engine.autoSaveMode = mode;
    engine.SetState(CVelmora::RUNNING);
    now += 16;
    velmora::UpdateTweens(now);
    engine.Update(now);
  };
  for (auto _ : state) {
    double with = 0, without = 0, worst = 0, inPlace = 0;
    constexpr int kFrames = 20;
    for (int i = 0; i < kFrames; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const double ms = MillisecondsEach(1, [&] { frame(2); });
      CSaveFileQueue::WaitForAll();
      inPlace += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                 kFrames;
      with += ms / kFrames;
      worst = std::max(worst, ms);
      without += MillisecondsEach(1, [&] { frame(0); }) / kFrames;
    }
    state.counters["frame_ms"] = with;
    state.counters["worst_frame_ms"] = worst;
    state.counters["file_in_place_ms"] = inPlace;
    state.counters["base_ms"] = without;
    state.counters["x_base"] = with / without;
  }
  if (engine.GetStatus() != CVelmora::CLICK_WAIT)
    state.SkipWithError("the script did not reach its click wait");
}
BENCHMARK(BM_ClickWaitFrameWithAutosave)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
