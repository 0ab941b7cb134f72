// Writes the seeds of the slot-save fuzz target that are too large to keep in the
// repository into the folder given:
//   make_slot_save_large_seeds <folder>
// A save from elsewhere of 258,048 variables (3.8 MB), its cursor at the start of the
// boot script: within the store's bounds beside the game-wide variables of the target's
// game, and past what a save from elsewhere may take of them, which leaves the game room
// to go on (CSaveData::kRoomForTheGame).
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unordered_map>

#include "classes/serialize/cserializer.h"
#include "engine/ccaret.h"
#include "engine/savedata/gamestatefields.h"
#include "tests/fuzz/slot_save.h"

namespace {

// The variables field of a game state as the engine writes it: the quote characters and
// the variables as texts, without scopes.
struct VariablesImage : velmora::ISerializable {
  std::set<char> quotes{'\''};
  std::unordered_map<std::string, std::string> texts;
  void Save(velmora::CSerializer& into) const override {
    into.Write(quotes, 1);
    into.Write(texts, 2);
  }
  void Load(velmora::CSerializer&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  if (argc != 2) return 2;
  constexpr size_t kVariables = CVariables::kMostVariables - 4096;
  VariablesImage variables;
  for (size_t i = 0; i < kVariables; ++i) variables.texts.emplace("v" + std::to_string(i), "");
  CSerializer state;
  state.Write(CCaret("main.iet", 0), kCaretField);
  state.Write(variables, kVariablesField);
  const CBinaryStream::CMemoryInfo* data = state.GetData();
  const std::string input = fuzz::MakeSlotInput(
      {false, false, false, std::string(reinterpret_cast<const char*>(data->data), data->size)});
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "variables-past-the-games-room", std::ios::binary | std::ios::trunc)
      .write(input.data(), static_cast<std::streamsize>(input.size()));
  return 0;
}
