// Writes the seeds of slot_save_fuzz: the archives of slot saves of the real engine
// after short games.
//   make_slot_save_seeds <tests/fuzz folder>
// Run by hand when the format or the games change; the files it writes are committed.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/fuzz/slot_save.h"

namespace {

using namespace velmora;
using namespace velmora::fuzz;

// The archive of a save made after `script`, without the file's header.
std::string SavedArchive(const std::string& script) {
  TextStateEngine game(script);
  if (!game.engine()) return {};
  UseGameFolderForSaves();
  game.RunFrames(3);
  game.Tag("save", {{"file", kSlotFile}});
  std::ifstream file(kSlotFile, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return bytes.size() > kSlotHeader.size() ? bytes.substr(kSlotHeader.size()) : std::string();
}

void Save(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <tests/fuzz folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/corpus/slot_save_fuzz/";
  const std::string scene = SavedArchive(kSlotGame);
  const std::string plain = SavedArchive(kMarkLayers + "[stop]\n");
  const std::string calls = SavedArchive(
      kMarkLayers +
      "[autosave allow=2][setonpush key=13 label=x][call label=x]\n*x\n[print data=\x82\xa0][rp][stop]\n");
  if (scene.empty() || plain.empty() || calls.empty()) {
    std::fprintf(stderr, "a game did not start or save\n");
    return 1;
  }
  Save(folder + "scene", scene);
  Save(folder + "plain", plain);
  Save(folder + "calls", calls);
  return 0;
}
