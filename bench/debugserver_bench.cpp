// The debug server beside the game: what an idle server adds to a frame step (the
// same engine's frames with and without it, interleaved; an idle server costs one
// zero-wait poll per frame, shown beside the cost of one system call and as a share of
// the time between two frames), and how many "GET /var/NAME" round trips a local
// client gets per second with 10,000 variables defined, beside plain loopback round
// trips of the same bytes.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/bench_game.h"
#include "classes/config/cdynamicvariables.h"
#include "engine/cvelmora.h"

namespace {

using velmora::CVelmora;
using Clock = std::chrono::steady_clock;

// A stopped game with its debug server listening on a free port (0 when none could
// be found).
class ServedGame : public velmora::bench::BenchGame {
 public:
  ServedGame() : BenchGame("[stop]\n") {
    velmora::CDynamicVariables* settings = velmora::CDynamicVariables::GetInstance();
    for (uint16_t candidate = 20000 + getpid() % 10000; candidate < 32768 && port == 0; candidate += 37) {
      settings->Set("ini.DebugServer", candidate);
      if (engine->Init()) break;
      Frame();
      if (engine->debugServer && engine->debugServer->IsListening()) port = candidate;
    }
    settings->Set("ini.DebugServer", 0);
  }
  void Frame() { engine->Update(now += 16); }

  uint16_t port = 0;
  uint32_t now = 1000;
};

int Connect(uint16_t port) {
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    close(client);
    return -1;
  }
  const int on = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return client;
}

// Reads one response of the debug server (its body is the last thing on the line
// after the empty line: a short value); false when the connection failed.
bool ReadResponse(int client, const std::function<void()>& poll, std::string& buffer) {
  buffer.clear();
  char bytes[4096];
  for (;;) {
    poll();
    const ssize_t n = recv(client, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n == 0) return false;
    if (n > 0) buffer.append(bytes, static_cast<size_t>(n));
    const size_t head = buffer.find("\r\n\r\n");
    if (head != std::string::npos) {
      const size_t field = buffer.find("Content-Length: ");
      const size_t length = std::strtoul(buffer.c_str() + field + 16, nullptr, 10);
      if (buffer.size() >= head + 4 + length) return true;
    }
  }
}

void BM_FrameStepWithAnIdleDebugServer(benchmark::State& state) {
  ServedGame game;
  if (game.port == 0) {
    state.SkipWithError("no free port for the server");
    return;
  }
  std::unique_ptr<velmora::CServerSocket> server = std::move(game.engine->debugServer);
  constexpr int kFrames = 1000;
  Clock::duration with{}, without{};
  for (auto _ : state) {
    // Interleaved, so that both sides see the same machine.
    auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) game.Frame();
    without += Clock::now() - start;
    game.engine->debugServer = std::move(server);
    start = Clock::now();
    for (int i = 0; i < kFrames; ++i) game.Frame();
    with += Clock::now() - start;
    server = std::move(game.engine->debugServer);
  }
  game.engine->debugServer = std::move(server);
  // The floor of any per-frame check of a socket: one system call.
  const auto start = Clock::now();
  for (int i = 0; i < kFrames; ++i) benchmark::DoNotOptimize(getppid());
  const double systemCallNs =
      std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kFrames;
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  const double withNs = std::chrono::duration<double, std::nano>(with).count() / frames;
  const double withoutNs = std::chrono::duration<double, std::nano>(without).count() / frames;
  state.counters["with_ns"] = withNs;
  state.counters["baseline_without_ns"] = withoutNs;
  state.counters["ratio"] = withNs / withoutNs;
  state.counters["system_call_ns"] = systemCallNs;
  // What the server adds, as a share of the 16.67 ms between two frames.
  state.counters["added_per_frame_period_pct"] = (withNs - withoutNs) / (1e9 / 60) * 100;
}
BENCHMARK(BM_FrameStepWithAnIdleDebugServer)->Unit(benchmark::kMillisecond);

void BM_GetVarRoundTripsWith10000Variables(benchmark::State& state) {
  ServedGame game;
  if (game.port == 0) {
    state.SkipWithError("no free port for the server");
    return;
  }
  for (int i = 0; i < 10000; ++i) game.engine->variables->SetInt("v" + std::to_string(i), i);
  const int client = Connect(game.port);
  // A plain pair of loopback sockets for the baseline: the same request and response
  // bytes, the far side answering at once.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof local;
  bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local);
  listen(listener, 1);
  getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
  const int baselineClient = Connect(ntohs(local.sin_port));
  const int baselineServer = accept(listener, nullptr, nullptr);
  const int on = 1;
  setsockopt(baselineServer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (client < 0 || baselineClient < 0 || baselineServer < 0) {
    state.SkipWithError("no connection");
    return;
  }

  std::string response;
  std::string cannedResponse;
  Clock::duration served{}, baseline{};
  int64_t trips = 0;
  int name = 0;
  for (auto _ : state) {
    const std::string request = "GET /var/v" + std::to_string(name) + " HTTP/1.1\r\n\r\n";
    auto start = Clock::now();
    send(client, request.data(), request.size(), MSG_NOSIGNAL);
    if (!ReadResponse(
            client, [&] { game.Frame(); }, response)) {
      state.SkipWithError("the server closed the connection");
      break;
    }
    served += Clock::now() - start;
    if (response.substr(response.size() - std::to_string(name).size()) != std::to_string(name)) {
      state.SkipWithError("a wrong answer");
      break;
    }
    if (cannedResponse.empty()) cannedResponse = response;

    start = Clock::now();
    send(baselineClient, request.data(), request.size(), MSG_NOSIGNAL);
    char bytes[4096];
    size_t got = 0;
    while (got < request.size())
      got += static_cast<size_t>(std::max<ssize_t>(0, recv(baselineServer, bytes, sizeof bytes, 0)));
    send(baselineServer, cannedResponse.data(), cannedResponse.size(), MSG_NOSIGNAL);
    got = 0;
    while (got < cannedResponse.size())
      got += static_cast<size_t>(std::max<ssize_t>(0, recv(baselineClient, bytes, sizeof bytes, 0)));
    baseline += Clock::now() - start;
    ++trips;
    name = (name + 7919) % 10000;
  }
  close(client);
  close(baselineClient);
  close(baselineServer);
  close(listener);
  state.counters["round_trips_per_s"] = trips / std::chrono::duration<double>(served).count();
  state.counters["baseline_loopback_per_s"] = trips / std::chrono::duration<double>(baseline).count();
  state.counters["ratio"] =
      std::chrono::duration<double>(served).count() / std::chrono::duration<double>(baseline).count();
}
BENCHMARK(BM_GetVarRoundTripsWith10000Variables)->Unit(benchmark::kMicrosecond);

}  // namespace
