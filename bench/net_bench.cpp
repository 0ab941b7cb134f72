// The HTTP client: parsing responses held in memory (a plain body and a chunked one)
// beside a memcpy of the same bytes measured in the same run, and a 50 MB download
// from Python's HTTP server on 127.0.0.1 into a file beside curl fetching the same
// file from the same server into a file in the same run.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "classes/socket/chttpsocket.h"
#include "platform/net/name_lookup.h"
#include "tests/support/net_peer.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBodyBytes = 8 << 20;
constexpr size_t kReadBytes = 64 << 10;
constexpr size_t kChunkBytes = 8 << 10;
constexpr size_t kDownloadBytes = 50 << 20;

std::string Body(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 131 % 251);
  return body;
}

const std::string& PlainResponse() {
  static const std::string response =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\n\r\n" + Body(kBodyBytes);
  return response;
}

const std::string& ChunkedResponse() {
  static const std::string response = [] {
    const std::string body = Body(kBodyBytes);
    char size[16];
    std::string text = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += kChunkBytes) {
      std::snprintf(size, sizeof size, "%zx\r\n", kChunkBytes);
      text += size + body.substr(at, kChunkBytes) + "\r\n";
    }
    return text + "0\r\n\r\n";
  }();
  return response;
}

// Feeds the response to a client in reads of kReadBytes, as a socket would hand them
// over; the body's size.
int ParseResponse(const std::string& response) {
  // The host is never found and the request stays queued: nothing reaches the network.
  velmora::CHttpSocket socket("bench.test", 80);
  socket.SetAsync(true);
  socket.Request("/", "", 0);
  size_t at = 0;
  for (;;) {
    char* bytes = nullptr;
    uint32_t count = 0;
    if (socket.WantsBytes() && at < response.size()) {
      count = static_cast<uint32_t>(std::min(kReadBytes, response.size() - at));
      bytes = new char[count];
      std::memcpy(bytes, response.data() + at, count);
      at += count;
    }
    char* body = nullptr;
    int length = 0;
    if (socket.ReceiveBytes(bytes, count, false, &body, &length)) return -1;
    if (body) {
      delete[] body;
      return length;
    }
  }
}

// The copy a parser cannot avoid: the reads into buffers, then the body into one.
velmora::bench::Work CopyOf(const std::string& response) {
  auto reads = std::make_shared<std::vector<char>>(response.size());
  auto body = std::make_shared<std::vector<char>>(kBodyBytes + 1);
  return [&response, reads, body] {
    std::memcpy(reads->data(), response.data(), response.size());
    std::memcpy(body->data(), reads->data() + (response.size() - kBodyBytes), kBodyBytes);
    benchmark::DoNotOptimize(body->data());
  };
}

void Parse(benchmark::State& state, const std::string& response) {
  velmora::platform::ScopedFakeNameLookup names;
  names.SetPendingPolls(0xFFFFFFFFu);
  velmora::bench::RunBeside(
      state, [&response] { benchmark::DoNotOptimize(ParseResponse(response)); }, CopyOf(response));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * response.size()));
}

void BM_ParsePlainResponse(benchmark::State& state) {
  Parse(state, PlainResponse());
}
BENCHMARK(BM_ParsePlainResponse)->Unit(benchmark::kMillisecond);

void BM_ParseChunkedResponse(benchmark::State& state) {
  Parse(state, ChunkedResponse());
}
BENCHMARK(BM_ParseChunkedResponse)->Unit(benchmark::kMillisecond);

// Runs a program and waits for it; its exit status, or -1.
int RunProgram(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// Our client fetches the file into a file, curl does the same, and our client fetches
// it into memory, in turns. The time is our client's into a file; the counters give the
// three rates and the ratio of ours to curl's.
void BM_Download50MegabytesBesideCurl(benchmark::State& state) {
  velmora::test::TempDir site;
  site.Write("big.bin", Body(kDownloadBytes));
  velmora::test::HttpFolderServer server(site.path());
  velmora::test::TempDir out;
  if (server.port() == 0) {
    state.SkipWithError("the Python HTTP server did not start");
    return;
  }
  const std::string url = server.Url("/big.bin");
  double fileSeconds = 0, curlSeconds = 0, memorySeconds = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    {
      velmora::CHttpSocket socket("127.0.0.1", server.port());
      socket.SetDownloadFile(out.Game("ours.bin"));
      int length = 0;
      if (socket.RequestAndWait("/big.bin", nullptr, &length) ||
          static_cast<size_t>(length) != kDownloadBytes) {
        state.SkipWithError("the download into a file failed");
        return;
      }
    }
    const double seconds = Seconds(Clock::now() - start);
    fileSeconds += seconds;
    state.SetIterationTime(seconds);

    start = Clock::now();
    if (RunProgram({"curl", "-s", "-o", out.Native("curl.bin"), url}) != 0) {
      state.SkipWithError("curl failed");
      return;
    }
    curlSeconds += Seconds(Clock::now() - start);

    start = Clock::now();
    {
      velmora::CHttpSocket socket("127.0.0.1", server.port());
      char* body = nullptr;
      int length = 0;
      const bool failed = socket.RequestAndWait("/big.bin", &body, &length);
      delete[] body;
      if (failed || static_cast<size_t>(length) != kDownloadBytes) {
        state.SkipWithError("the download into memory failed");
        return;
      }
    }
    memorySeconds += Seconds(Clock::now() - start);
  }
  const double megabytes = static_cast<double>(state.iterations()) * kDownloadBytes / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
  state.counters["client_file_MBps"] = megabytes / fileSeconds;
  state.counters["curl_file_MBps"] = megabytes / curlSeconds;
  state.counters["client_vs_curl"] = curlSeconds / fileSeconds;
  state.counters["client_memory_MBps"] = megabytes / memorySeconds;
}
BENCHMARK(BM_Download50MegabytesBesideCurl)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
