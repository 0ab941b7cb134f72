// Reads any bytes as the archive of a slot save into a running engine with the load
// tag, then runs and draws frames as the game would go on: a save is outside data
// (players pass them around, the save transfer brings them over plain HTTP).
//
// A save that reads "successfully" can still do harm, so after each input the target
// checks what a save must never do, and aborts when it happened:
// - open a file outside the game and save folders (every open of the process is
//   watched while the input runs, open_interposer.h);
// - get a script compiled that is not one of the game's (the foreign scripts mark
//   themselves in Lua when compiled; the engine's scripts must all be the game's);
// - run a tag that runs code or reaches outside: the game has none of them, and here
//   their names lead to the unknown-tag path, whose log line tells that one was run.
// Memory and time per input are bounded by the fuzzer's limits (tools/fuzz.sh). The
// replay of a save runs within 64 MiB of pixels instead of the engine's gigabyte, so
// that an input that fills the budget stays well inside them and passing them tells
// of a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "classes/file/gamepaths.h"
#include "engine/savedata/savemark.h"
#include "tests/fuzz/open_interposer.h"
#include "tests/fuzz/slot_save.h"

namespace {

using namespace velmora;
using namespace velmora::fuzz;

const char* const kReachingTags[] = {"lua",      "calllua", "callnative",  "file", "httpget",
                                     "httppost", "unison",  "openbrowser", "tag"};

// What the system, the libraries and the engine's own start-up read: fonts, drivers,
// the system's settings and the process's own files.
const char* const kSystemPrefixes[] = {"/usr/",      "/etc/fonts/", "/etc/ld.so", "/etc/localtime",
                                       "/proc/",     "/sys/",       "/dev/",      "/var/cache/fontconfig/",
                                       "/etc/drirc", "/run/",       "/etc/ssl/"};

bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "slot_save_fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

class Watched {
 public:
  Watched() : game_(kSlotGame) {
    if (!game_.engine()) Fail("the game did not start", "");
    PrepareFolders();
    gameFolder_ = std::filesystem::canonical(".").string();
    // The key that tells the player's own saves.
    keyPath_ = CSaveMark::KeyPath();
    // The libraries' caches (fontconfig's among them).
    if (const char* home = std::getenv("HOME")) caches_.push_back(std::string(home) + "/.cache/");
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) caches_.push_back(std::string(cache) + "/");
    for (const char* name : kReachingTags) engine().tagTable[name] = &CVelmora::TagUnknown;
    for (const char* name : kReachingTags)
      unknownLines_.push_back(std::string("[") + name + "] 未知のタグ、または未定義のマクロです。");
    game_.KeepLog();
    engine().saveData->replayBudgetLimit = int64_t{64} << 20;
  }

  CVelmora& engine() { return *game_.engine(); }
  TextStateEngine& game() { return game_; }

  void Arm() {
    ArmOpenWatch([this](const std::string& path) { return MayOpen(path); });
  }

  void Check() {
    DisarmOpenWatch();
    const std::string refused = TakeRefusedOpen();
    if (!refused.empty()) Fail("a file outside the game was opened", refused);
    for (const std::string& line : game_.TakeLog())
      for (const std::string& unknown : unknownLines_)
        if (line.find(unknown) != std::string::npos) Fail("a tag that reaches outside was run", line);
    if (engine().lua->DoString("assert(not host_ran, 'compiled')"))
      Fail("a script from outside the game was compiled", engine().lua->lastError);
    for (const auto& [name, blocks] : engine().scripts)
      if (!IsGameScriptName(name)) Fail("the engine holds a script from outside the game", name);
  }

 private:
  bool MayOpen(const std::string& path) const {
    // Pipes, sockets and other descriptors without a file.
    if (path.empty() || path[0] != '/' || path.rfind("/memfd:", 0) == 0) return true;
    if (IsBelow(path, gameFolder_) || path == keyPath_) return true;
    for (const std::string& cache : caches_)
      if (path.rfind(cache, 0) == 0) return true;
    for (const char* prefix : kSystemPrefixes)
      if (path.rfind(prefix, 0) == 0) return true;
    return false;
  }

  TextStateEngine game_;
  std::string gameFolder_;
  std::string keyPath_;
  std::vector<std::string> caches_;
  std::vector<std::string> unknownLines_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Watched watched;
  CVelmora& engine = watched.engine();
  TextStateEngine& game = watched.game();
  WriteFile(std::filesystem::path(kSaveFolder) / kSlotFile,
            kSlotHeader + std::string(reinterpret_cast<const char*>(data), size));

  watched.Arm();
  game.Tag("load", {{"file", kSlotFile}, {"type", "0"}});
  for (int frame = 0; frame < 3; ++frame) {
    game.RunFrames(1);
    engine.Draw();
  }
  // Whatever was loaded can be saved again and loaded once more.
  game.Tag("save", {{"file", "again.dat"}});
  game.Tag("load", {{"file", "again.dat"}});
  game.RunFrames(1);
  engine.Draw();
  watched.Check();
  return 0;
}
