// A small mutation driver for fuzz targets written against the libFuzzer entry point.
// It replays the seed corpus, then mutates random seeds for a fixed time. The seeds of
// --known-valid folders must each reach the target's parser (tests/fuzz/reached.h): a
// run where one does not fails before it mutates anything. A target with many costly
// seeds is run as several processes side by side, each on a share of them:
//   --shard=K/N        the seeds at positions K, K+N, K+2N... of all those given (in
//                      the folders' name order), mutated for an N-th of the time with
//                      a random sequence of their own;
//   --only=A,B...      the seeds of these file names alone, --except=A,B... all others;
//   --slow-seeds=MS    tells each seed whose replay took MS milliseconds or more of
//                      the process's processor time (a measure that a busy machine
//                      changes little), to find those worth a process of their own. Crashes are
// left to the process (and to the sanitizers when built with them); the input that
// was running is written to "fuzz-crash-input" on the way out, so that a failure can
// be replayed: from the fatal signal's handler, or from the sanitizers' death
// callback, since a sanitizer report ends the process without a signal. The file goes
// to the folder the driver started in, also when a target changes the current folder.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Offered by the sanitizer runtimes; absent (null) in a build without them.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Bytes* g_current_input = nullptr;
// Whether the input that runs has told that it reached the parser.
bool g_reached = false;
// Resolved before any input runs: the handlers below may not allocate.
std::string g_crash_input_path = "fuzz-crash-input";

// Only system calls: the heap may be what just broke.
void WriteCurrentInput() {
  if (!g_current_input) return;
  int fd = open(g_crash_input_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, g_current_input->data(), g_current_input->size());
  (void)ignored;
  close(fd);
}

void WriteCurrentInputAndDie(int signal_number) {
  WriteCurrentInput();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Each sanitizer runtime of this compiler is a library of its own with its own death
// callback: the undefined-behaviour one is reached through its library.
void KeepInputOnSanitizerReports() {
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(WriteCurrentInput);
  if (void* ubsan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
    using Setter = void (*)(void (*)());
    if (auto set = reinterpret_cast<Setter>(dlsym(ubsan, "__sanitizer_set_death_callback")))
      set(WriteCurrentInput);
    dlclose(ubsan);
  }
}

// True when the input reached the target's parser.
bool Run(const Bytes& input) {
  g_current_input = &input;
  g_reached = false;
  LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
  return g_reached;
}

struct Seed {
  std::string name;
  Bytes bytes;
  bool mustReach = false;
};

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

// The seeds that this run replays: those named (or all but those named), then one share.
std::vector<Seed> PickSeeds(std::vector<Seed> seeds, const std::vector<std::string>& only,
                            const std::vector<std::string>& except, unsigned shard, unsigned shards) {
  auto named = [](const Seed& seed, const std::vector<std::string>& names) {
    const std::string file = std::filesystem::path(seed.name).filename().string();
    return std::find(names.begin(), names.end(), file) != names.end();
  };
  std::vector<Seed> picked;
  for (Seed& seed : seeds) {
    if (!only.empty() && !named(seed, only)) continue;
    if (named(seed, except)) continue;
    picked.push_back(std::move(seed));
  }
  std::vector<Seed> share;
  for (size_t i = shard; i < picked.size(); i += shards) share.push_back(std::move(picked[i]));
  return share;
}

void AddFolder(const std::filesystem::path& dir, bool mustReach, std::vector<Seed>& seeds) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) seeds.push_back({file.string(), ReadWholeFile(file), mustReach});
}

// Byte values that tend to sit on the boundaries parsers care about.
const uint8_t kInterestingBytes[] = {0x00, 0x01, 0x0A, 0x0D, 0x20, 0x22, 0x24, 0x2C, 0x3B, 0x3D, 0x40,
                                     0x5B, 0x5C, 0x5D, 0x7F, 0x80, 0x81, 0x9F, 0xE0, 0xFC, 0xFF};

Bytes Mutate(Bytes input, const std::vector<Bytes>& corpus, std::mt19937& rng) {
  auto pick = [&](size_t bound) { return bound == 0 ? size_t{0} : static_cast<size_t>(rng() % bound); };
  int steps = 1 + static_cast<int>(pick(4));
  for (int i = 0; i < steps; ++i) {
    switch (pick(7)) {
      case 0:  // flip a bit
        if (!input.empty()) input[pick(input.size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 1:  // replace a byte by an interesting one
        if (!input.empty()) input[pick(input.size())] = kInterestingBytes[pick(sizeof kInterestingBytes)];
        break;
      case 2:  // insert a random byte
        input.insert(input.begin() + static_cast<long>(pick(input.size() + 1)), static_cast<uint8_t>(rng()));
        break;
      case 3:  // erase a run
        if (!input.empty()) {
          size_t at = pick(input.size());
          size_t length = 1 + pick(std::min<size_t>(16, input.size() - at));
          input.erase(input.begin() + static_cast<long>(at), input.begin() + static_cast<long>(at + length));
        }
        break;
      case 4:  // truncate
        input.resize(pick(input.size() + 1));
        break;
      case 5: {  // splice in a piece of another seed
        const Bytes& other = corpus[pick(corpus.size())];
        if (!other.empty()) {
          size_t from = pick(other.size());
          size_t length = 1 + pick(std::min<size_t>(64, other.size() - from));
          input.insert(input.begin() + static_cast<long>(pick(input.size() + 1)),
                       other.begin() + static_cast<long>(from),
                       other.begin() + static_cast<long>(from + length));
        }
        break;
      }
      default:  // overwrite four bytes with a boundary integer
        if (input.size() >= 4) {
          const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000};
          uint32_t value = values[pick(6)];
          std::memcpy(&input[pick(input.size() - 3)], &value, 4);
        }
        break;
    }
  }
  if (input.size() > (1u << 20)) input.resize(1u << 20);
  return input;
}

}  // namespace

extern "C" void VelmoraFuzzInputReached() {
  g_reached = true;
}

int main(int argc, char** argv) {
  double seconds = 5;
  unsigned seed = 20261213;
  unsigned shard = 0, shards = 1;
  std::vector<std::string> only, except;
  double slowSeedMilliseconds = -1;
  std::vector<Seed> seeds;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--seconds=", 0) == 0) {
      seconds = std::stod(arg.substr(10));
    } else if (arg.rfind("--shard=", 0) == 0) {
      if (std::sscanf(arg.c_str() + 8, "%u/%u", &shard, &shards) != 2 || shards == 0 || shard >= shards) {
        std::cerr << "fuzz: --shard=K/N needs K < N\n";
        return 2;
      }
    } else if (arg.rfind("--only=", 0) == 0) {
      only = SplitNames(arg.substr(7));
    } else if (arg.rfind("--except=", 0) == 0) {
      except = SplitNames(arg.substr(9));
    } else if (arg.rfind("--slow-seeds=", 0) == 0) {
      slowSeedMilliseconds = std::stod(arg.substr(13));
    } else if (arg.rfind("--seed=", 0) == 0) {
      seed = static_cast<unsigned>(std::stoul(arg.substr(7)));
    } else if (arg.rfind("--corpus=", 0) == 0) {
      AddFolder(arg.substr(9), false, seeds);
    } else if (arg.rfind("--known-valid=", 0) == 0) {
      AddFolder(arg.substr(14), true, seeds);
    } else {
      // A plain argument is an input to replay.
      Bytes input = ReadWholeFile(arg);
      Run(input);
      return 0;
    }
  }
  // A name that no seed has tells of a list gone stale: a seed renamed there would
  // move from one share to another, or out of every run, without a word.
  for (const std::vector<std::string>* names : {&only, &except}) {
    for (const std::string& name : *names) {
      const bool present = std::any_of(seeds.begin(), seeds.end(), [&](const Seed& known) {
        return std::filesystem::path(known.name).filename() == name;
      });
      if (!present) {
        std::cerr << "fuzz: --only or --except names a seed that no folder holds: " << name << "\n";
        return 1;
      }
    }
  }
  seeds = PickSeeds(std::move(seeds), only, except, shard, shards);
  // The shares of a target together mutate for the time given, each from its own seeds.
  seed += shard;
  seconds /= shards;
  // The clock is read between batches of inputs; a target whose inputs take a third of a
  // second spends some seconds past the deadline on one batch, which its shares split.
  const unsigned batchSize = std::max(1u, 64 / shards);
  std::error_code error;
  const std::filesystem::path start = std::filesystem::current_path(error);
  if (!error) g_crash_input_path = (start / "fuzz-crash-input").string();
  for (int signal_number : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
    std::signal(signal_number, WriteCurrentInputAndDie);
  KeepInputOnSanitizerReports();
  std::vector<Bytes> corpus;
  std::vector<std::string> unreached;
  size_t mustReach = 0;
  for (const Seed& known : seeds) {
    const std::clock_t began = std::clock();
    const bool reached = Run(known.bytes);
    const double took = 1000.0 * static_cast<double>(std::clock() - began) / CLOCKS_PER_SEC;
    if (slowSeedMilliseconds >= 0 && took >= slowSeedMilliseconds)
      std::cout << "fuzz: seed " << known.name << " took " << static_cast<long>(took)
                << " ms of processor time\n";
    mustReach += known.mustReach;
    if (known.mustReach && !reached) unreached.push_back(known.name);
    corpus.push_back(known.bytes);
  }
  g_current_input = nullptr;
  if (!unreached.empty()) {
    std::cerr << "fuzz: " << unreached.size() << " of " << mustReach
              << " known-valid seeds did not reach the parser:\n";
    for (const std::string& name : unreached) std::cerr << "  " << name << "\n";
    return 1;
  }
  corpus.push_back({});
  Run(corpus.back());

  std::mt19937 rng(seed);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long runs = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    for (unsigned batch = 0; batch < batchSize; ++batch, ++runs)
      Run(Mutate(corpus[rng() % corpus.size()], corpus, rng));
  }
  // A leak report at exit belongs to no single input.
  g_current_input = nullptr;
  std::cout << "fuzz: " << runs << " mutated inputs, " << corpus.size() << " seeds (" << mustReach
            << " known valid, all reached the parser), no crash\n";
  return 0;
}
