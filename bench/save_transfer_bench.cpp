// The save transfer (the unison tag's work) against Python's save-transfer server on
// 127.0.0.1, as the tests start it: an ordinary transfer of a real slot save (the
// information request, then the download or the upload), and servers that answer the
// information request with 16 or 64 MiB of commas (with a length, or in chunks), send
// junk in the place of a save (15 bytes, or as many as the largest save), or trickle
// their reply one byte every 25 seconds.
//
// Each case times the whole transfer and takes the most bytes it held at once beyond
// what was held before (the program's counting operator new). The baseline is the
// ordinary download, measured the same way. The goal of each failing case: it ends
// within the deadline and a second, at a peak of at most the baseline's plus what the
// reply may take (4 KiB for a short reply, the largest save for a download) plus the
// HTTP client's largest read buffer, with the local file as it was ("within_goal"). The
// trickling server's case takes a minute.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/allocation_counter.h"
#include "bench/bench_game.h"
#include "classes/socket/cclientsocket.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/transferwait.h"
#include "tests/support/net_peer.h"
#include "tests/support/save_bombs.h"

namespace {

using velmora::CSaveData;
using velmora::CTransferWait;
using velmora::ShortReply;
using velmora::test::SaveTransferServer;

constexpr double kKiB = 1024.0;
constexpr int64_t kOlder = 1700000000;
constexpr int64_t kNewer = 1700000100;

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void SetTime(const std::string& name, int64_t seconds) {
  const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  utimensat(AT_FDCWD, name.c_str(), times, 0);
}

struct TransferCost {
  double milliseconds = 0;
  double peakBytes = 0;
  std::string result;
};

struct TransferBench {
  TransferBench() : game("[stop]\n") {
    if (!game.ok) return;
    save = velmora::test::MakeSave(*game.engine);
    ok = !save.empty();
  }

  TransferCost Sync(const SaveTransferServer& server) {
    velmora::bench::ResetPeakHeldBytes();
    const int64_t before = velmora::bench::HeldBytesOfThisThread();
    const auto start = std::chrono::steady_clock::now();
    TransferCost cost;
    cost.result = CSaveData::SyncSaveData("s1.dat", server.Url("/sync.php"), "app", "me", "secret");
    cost.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.peakBytes = static_cast<double>(velmora::bench::PeakHeldBytesOfThisThread() - before);
    return cost;
  }

  // The server's copy, newer, comes down over a missing local file.
  TransferCost Download() {
    SaveTransferServer server;
    server.Store("app", "me", "s1.dat", save, kNewer);
    std::filesystem::remove("s1.dat");
    return Sync(server);
  }

  const TransferCost& Baseline() {
    if (!baselineMeasured) {
      Download();  // warms what every later transfer finds ready
      baseline = Download();
      baselineMeasured = true;
    }
    return baseline;
  }

  velmora::bench::BenchGame game;
  std::string save;
  TransferCost baseline;
  bool baselineMeasured = false;
  bool ok = false;
};

TransferBench& Setup() {
  static TransferBench bench;
  return bench;
}

// `bound`: what the failing case's reply may take in memory (0 for a transfer that
// works).
void Report(benchmark::State& state, const TransferCost& cost, bool localUnchanged, size_t bound) {
  const bool failing = bound != 0;
  const TransferCost& base = Setup().Baseline();
  const double goalMilliseconds = CTransferWait::kDeadlineMilliseconds + 1000.0;
  // The fixed overhead beyond the ordinary transfer: the client's read buffer, which
  // grows to its largest while a long body arrives (the old one is still held while the
  // new one is made).
  const double readBuffer = 1.5 * velmora::CClientSocket::kMaxReceiveChunk;
  const double goalPeak = base.peakBytes + readBuffer + static_cast<double>(bound);
  state.counters["ms"] = cost.milliseconds;
  state.counters["peak_KB"] = cost.peakBytes / kKiB;
  state.counters["base_ms"] = base.milliseconds;
  state.counters["base_peak_KB"] = base.peakBytes / kKiB;
  state.counters["x_base"] = cost.milliseconds / base.milliseconds;
  state.counters["x_base_peak"] = cost.peakBytes / base.peakBytes;
  state.counters["failed"] = cost.result.empty() ? 0.0 : 1.0;
  state.counters["local_unchanged"] = localUnchanged ? 1.0 : 0.0;
  if (failing) {
    state.counters["goal_peak_KB"] = goalPeak / kKiB;
    state.counters["within_goal"] = !cost.result.empty() && localUnchanged &&
                                            cost.milliseconds <= goalMilliseconds &&
                                            cost.peakBytes <= goalPeak
                                        ? 1.0
                                        : 0.0;
  }
}

bool Ready(benchmark::State& state) {
  if (Setup().ok) return true;
  state.SkipWithError("the game did not start");
  return false;
}

void BM_TransferDownload(benchmark::State& state) {
  if (!Ready(state)) return;
  TransferBench& bench = Setup();
  TransferCost cost;
  for (auto _ : state) cost = bench.Download();
  Report(state, cost, ReadFile("s1.dat") == bench.save, 0);
  state.counters["save_KB"] = static_cast<double>(bench.save.size()) / kKiB;
}
BENCHMARK(BM_TransferDownload)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_TransferUpload(benchmark::State& state) {
  if (!Ready(state)) return;
  TransferBench& bench = Setup();
  TransferCost cost;
  for (auto _ : state) {
    state.PauseTiming();
    SaveTransferServer server;
    WriteFile("s1.dat", bench.save);
    SetTime("s1.dat", kNewer);
    state.ResumeTiming();
    cost = bench.Sync(server);
  }
  Report(state, cost, ReadFile("s1.dat") == bench.save, 0);
}
BENCHMARK(BM_TransferUpload)->Iterations(5)->Unit(benchmark::kMillisecond);

// The player's save stays as it is while the server answers with `reply` in `mode`.
void RunFailingCase(benchmark::State& state, const std::string& mode, const SaveTransferServer::Reply& reply,
                    const std::string& stored, size_t bound = ShortReply::kMaxBytes) {
  if (!Ready(state)) return;
  TransferBench& bench = Setup();
  TransferCost cost;
  bool unchanged = true;
  for (auto _ : state) {
    state.PauseTiming();
    SaveTransferServer server;
    server.Store("app", "me", "s1.dat", stored, kNewer);
    if (!reply.body.empty()) server.Answer(mode, reply);
    WriteFile("s1.dat", bench.save);
    SetTime("s1.dat", kOlder);
    state.ResumeTiming();
    cost = bench.Sync(server);
    unchanged = unchanged && ReadFile("s1.dat") == bench.save;
  }
  Report(state, cost, unchanged, bound);
}

void BM_TransferInfoReplyOfCommas(benchmark::State& state, int64_t mebibytes, bool chunked) {
  RunFailingCase(state, "info", {200, ",", mebibytes << 20, chunked}, Setup().save);
}
BENCHMARK_CAPTURE(BM_TransferInfoReplyOfCommas, with_length_16MiB, 16, false)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransferInfoReplyOfCommas, with_length_64MiB, 64, false)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransferInfoReplyOfCommas, chunked_16MiB, 16, true)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransferInfoReplyOfCommas, chunked_64MiB, 64, true)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A download is taken whole before it is judged: up to the largest save.
void BM_TransferJunkDownload(benchmark::State& state) {
  RunFailingCase(state, "down", {}, "JUNK-NOT-A-SAVE", CSaveData::kMaxFileSize);
}
BENCHMARK(BM_TransferJunkDownload)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TransferJunkDownloadOfTheLargestSize(benchmark::State& state) {
  RunFailingCase(state, "down", {200, "J", static_cast<int64_t>(CSaveData::kMaxFileSize)}, Setup().save,
                 CSaveData::kMaxFileSize);
}
BENCHMARK(BM_TransferJunkDownloadOfTheLargestSize)->Iterations(3)->Unit(benchmark::kMillisecond);

// One byte every 25 seconds: never a stall, and the reply would take many minutes.
void BM_TransferTricklingServer(benchmark::State& state) {
  SaveTransferServer::Reply trickle{200, "OK," + std::to_string(kNewer)};
  trickle.byteEvery = 25000;
  RunFailingCase(state, "info", trickle, Setup().save);
}
BENCHMARK(BM_TransferTricklingServer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
