// Looking names up through the engine's file kind: a hit in the default archive, a hit
// in a folder archive, a name that no archive holds, and a loose file of the game
// folder, asked for again and again. The baseline of a hit is opening and closing a
// plain file of the game folder by its name; that of a miss is one failed open of a
// missing name. The engine's kind also makes sure that what it opens lies in the game
// folder: the loose file pays for that, the archive entries must not.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "classes/config/cdynamicvariables.h"
#include "classes/file/cvelmorapackfile.h"
#include "platform/file/native_file.h"

namespace {

constexpr int kEntriesPerArchive = 2000;

std::string LittleEndian32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// A flat ("pf0") archive of small entries: the index format costs nothing here, the
// lookup is what is measured.
void WriteFlatArchive(const std::filesystem::path& path, const std::vector<std::string>& names) {
  const std::string data = "0123456789abcdef";
  uint32_t dataStart = static_cast<uint32_t>(7 + names.size() * 268);
  std::string archive = "pf0" + LittleEndian32(static_cast<uint32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    std::string field = names[i];
    field.resize(260, '\0');
    archive += field + LittleEndian32(dataStart + static_cast<uint32_t>(i * data.size())) +
               LittleEndian32(static_cast<uint32_t>(data.size()));
  }
  for (size_t i = 0; i < names.size(); ++i) archive += data;
  std::ofstream(path, std::ios::binary) << archive;
}

// A game folder with a default archive and a folder archive; the current folder while
// the benchmarks run.
class GameFolder {
 public:
  GameFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-archive-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    std::vector<std::string> rootNames, charaNames;
    for (int i = 0; i < kEntriesPerArchive; ++i) {
      rootNames.push_back("image\\bg" + std::to_string(i) + ".png");
      charaNames.push_back("face" + std::to_string(i) + ".png");
    }
    WriteFlatArchive(path_ / "root.pfs", rootNames);
    WriteFlatArchive(path_ / "chara.pfs", charaNames);
    std::ofstream(path_ / "loose.png", std::ios::binary) << "0123456789abcdef";
    std::filesystem::current_path(path_);
    // As the engine's start-up names it.
    velmora::CDynamicVariables::GetInstance()->Set("GameDataPath", velmora::platform::GetCurrentDirectory());
  }
  ~GameFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

GameFolder& Folder() {
  static GameFolder folder;
  return folder;
}

// What the system itself does for a lookup: an open of a plain file, or a failed one.
velmora::bench::Work PlainOpen(const char* name) {
  return [name] {
    if (std::FILE* file = std::fopen(name, "rb")) std::fclose(file);
  };
}

void OpenAgainAndAgain(benchmark::State& state, const char* name, bool expectFound) {
  Folder();
  velmora::ClearFileCaches();
  velmora::CPackFile::s_defaultPackName = "root.pfs";
  velmora::CVelmoraPackFile file;
  if (file.Open(name) == expectFound) {  // loads the archives once, outside the timing
    state.SkipWithError("unexpected lookup result");
    return;
  }
  velmora::bench::RunBeside(
      state,
      [&] {
        benchmark::DoNotOptimize(file.Open(name));
        file.Close();
      },
      PlainOpen(expectFound ? "loose.png" : "absent.ogg"));
}

void BM_LookupHitInDefaultArchive(benchmark::State& state) {
  OpenAgainAndAgain(state, "image/bg1234.png", true);
}
BENCHMARK(BM_LookupHitInDefaultArchive);

void BM_LookupHitInFolderArchive(benchmark::State& state) {
  OpenAgainAndAgain(state, "chara/face1234.png", true);
}
BENCHMARK(BM_LookupHitInFolderArchive);

void BM_LookupRepeatedMiss(benchmark::State& state) {
  OpenAgainAndAgain(state, "sound/absent.ogg", false);
}
BENCHMARK(BM_LookupRepeatedMiss);

void BM_LookupLooseFile(benchmark::State& state) {
  OpenAgainAndAgain(state, "loose.png", true);
}
BENCHMARK(BM_LookupLooseFile);

}  // namespace
