// The variable store's bounds hold for every file that fills it and for every block: a
// slot save whose variables would pass them is refused before anything changes, a
// game-wide file over them is kept aside as an unreadable one is, and an operation that
// would pass them stores nothing and is logged. Saves and files of ordinary size, and
// operations with room, go on as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/gamestatefields.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using Image = std::unordered_map<std::string, std::string>;

constexpr size_t kMost = CVariables::kMostVariables;

const char kSlotRefused[] = "b.dat: 変数が262144個または134217728バイトを超えるため、読み込みません。";
const char kBlockRefused[] =
    "main.iet(3): [var] 変数が262144個または134217728バイトを超えるため、変数に代入しませんでした。";

Image Numbered(const std::string& prefix, size_t count) {
  Image image;
  for (size_t i = 0; i < count; ++i) image.emplace(prefix + std::to_string(i), "");
  return image;
}

std::string ArchiveOf(CSerializer& serializer) {
  const CBinaryStream::CMemoryInfo* data = serializer.GetData();
  return std::string(reinterpret_cast<const char*>(data->data), data->size);
}

// The variables field as an image of the given variables, and no scopes.
class VariablesImage : public ISerializable {
 public:
  explicit VariablesImage(const Image& image) : image_(image) {}
  void Save(CSerializer& into) const override {
    into.Write(std::set<char>{'\''}, 1);
    into.Write(image_, 2);
  }
  void Load(CSerializer&) override {}

 private:
  const Image& image_;
};

class VariableBoundsTest : public test::EngineFixture {
 protected:
  void Begin() {
    KeepSavesInTheGameFolder();
    game.Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    Log();
  }
  void WriteSlotSave(const Image& image, CSaveData::Origin origin = CSaveData::Origin::kOwn) {
    WriteAlteredSave(
        "b.dat", [](CVelmora&) {}, origin,
        [&image](CVelmora& e, CSerializer& state) {
          e.saveData->WriteState(state, true);
          state.Write(VariablesImage(image), kVariablesField);
        });
  }
};

// The save's variables alone, and the save's beside the game-wide variables that the game
// holds (read again after it), are measured against the bounds; the running game stays as
// it was when they pass. One that fits loads.
TEST_F(VariableBoundsTest, ASlotSaveWhoseVariablesPassTheBoundsIsRefusedBeforeAnythingChanges) {
  Begin();
  for (int i = 0; i < 10; ++i) engine->variables->SetString("g.kept" + std::to_string(i), "1");
  engine->saveData->SaveGlobalData(true);
  // A load first, which sets what every load sets.
  WriteSlotSave({});
  Tag("load", {{"file", "b.dat"}});
  engine->variables->SetString("before", "yes");
  // What the game-wide variables leave of the store's count.
  const size_t room = kMost - engine->variables->GameWideSize().count;
  const struct {
    const char* description;
    size_t variables;
    bool refused;
  } cases[] = {
      {"more than a store holds", kMost + 1, true},
      {"no room left for the game-wide variables", room + 1, true},
      {"room for them", room, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    WriteSlotSave(Numbered("v", c.variables));
    Tag("load", {{"file", "b.dat"}});
    if (c.refused) {
      EXPECT_EQ(Log(), Lines{kSlotRefused});
      EXPECT_EQ(engine->variables->GetString("before"), "yes");
      EXPECT_EQ(engine->variables->Find("v0"), nullptr);
    } else {
      EXPECT_EQ(Log(), Lines{});
      EXPECT_EQ(engine->variables->Find("before"), nullptr);
      EXPECT_NE(engine->variables->Find("v0"), nullptr);
      EXPECT_EQ(engine->variables->GetString("g.kept9"), "1");
    }
  }
}

// A save from elsewhere leaves the game room in the store beside its variables and the
// game-wide ones: one that would take more than the bounds less that room is refused
// before anything changes, and the game's later assignments (variables of its own, then
// a new game-wide flag) store as before, the flag still there at the next start. A large
// save of an ordinary game loads, and the player's own takes up to the whole bound.
TEST_F(VariableBoundsTest, ASaveFromElsewhereLeavesTheGameRoom) {
  Begin();
  // The variables that a case's save holds: all the game-wide ones leave, less `less`,
  // or `count`.
  const struct {
    const char* description;
    CSaveData::Origin origin;
    size_t less;
    size_t count;
    bool refused;
  } cases[] = {
      {"from elsewhere, up to the whole bound", CSaveData::Origin::kForeign, 0, 0, true},
      {"from elsewhere, past the room left for the game", CSaveData::Origin::kForeign, 8191, 0, true},
      {"from elsewhere, within it", CSaveData::Origin::kForeign, 0, 250000, false},
      {"the player's own, up to the whole bound", CSaveData::Origin::kOwn, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const size_t variables =
        c.count != 0 ? c.count : kMost - engine->variables->GameWideSize().count - c.less;
    WriteSlotSave(Numbered("v", variables), c.origin);
    engine->variables->SetString("before", "yes");
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", "b.dat"}});
    if (!c.refused) {
      EXPECT_EQ(Log(), Lines{});
      EXPECT_NE(engine->variables->Find("v" + std::to_string(variables - 1)), nullptr);
      continue;
    }
    EXPECT_EQ(Log(), Lines{"b.dat: 変数が253952個または125829120バイトを超えるため、読み込みません。"});
    EXPECT_EQ(engine->variables->GetString("before"), "yes");
    EXPECT_EQ(engine->variables->Find("v0"), nullptr);
    // A few variables of the scene that goes on, and the flag of its ending last.
    for (int i = 0; i < 8; ++i) Tag("var", {{"name", "after" + std::to_string(i)}, {"data", "1"}});
    Tag("var", {{"name", "g.ending_seen"}, {"data", "1"}});
    EXPECT_EQ(Log(), Lines{});
    EXPECT_EQ(engine->variables->GetString("after7"), "1");
    // As the window's close writes the game-wide data, and the next start reads it.
    engine->AutosaveOnClose();
    engine.reset();
    ASSERT_FALSE(Start());
    RunFrames(1);
    EXPECT_EQ(engine->variables->GetString("g.ending_seen"), "1");
    engine->variables->Erase("g.ending_seen");
    engine->saveData->SaveGlobalData(true);
    Log();
  }
}

// A file of more game-wide variables than a store holds is kept aside at the start, as a
// damaged one is; one of ordinary size is read.
TEST_F(VariableBoundsTest, AGameWideFileOverTheBoundsIsKeptAside) {
  const struct {
    const char* file;
    char kind;
    int32_t field;
    size_t variables;
    bool keptAside;
  } cases[] = {
      {"saveg.dat", 'G', 2, kMost + 1, true},
      {"system.dat", 'X', 1, kMost + 1, true},
      {"saveg.dat", 'G', 2, 3, false},
      {"system.dat", 'X', 1, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.variables));
    const std::string prefix = c.kind == 'G' ? "g.v" : "s.v";
    CSerializer payload;
    payload.Write(Numbered(prefix, c.variables), c.field);
    std::string file;
    CSaveFileHeader(c.kind).AppendTo(file);
    game.Write(c.file, file + ArchiveOf(payload));
    KeepSavesInTheGameFolder();
    game.Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    if (c.keptAside) {
      EXPECT_EQ(Log(),
                Lines{std::string(c.file) + ": 読み込めないため、" + c.file + ".bad として残しました。"});
      EXPECT_TRUE(std::filesystem::exists(game.path() / (std::string(c.file) + ".bad")));
      EXPECT_EQ(engine->variables->Find(prefix + "0"), nullptr);
    } else {
      EXPECT_EQ(Log(), Lines{});
      EXPECT_NE(engine->variables->Find(prefix + "2"), nullptr);
    }
    engine.reset();
    std::filesystem::remove(game.path() / c.file);
    std::filesystem::remove(game.path() / (std::string(c.file) + ".bad"));
  }
}

// An operation that would pass the bounds stores nothing and is logged; one with room
// stores as before. Reading an absent name is no assignment and is not logged.
TEST_F(VariableBoundsTest, AnOperationThatWouldPassTheBoundsStoresNothing) {
  Begin();
  CVelmoraVariables& variables = *engine->variables;
  for (size_t i = variables.GetTable().size(); i < kMost - 2; ++i)
    variables.SetInt("v" + std::to_string(i), 1);
  Tag("var", {{"name", "a"}, {"system", "explode"}, {"source", "x,y,z"}});
  EXPECT_EQ(Log(), Lines{kBlockRefused});
  EXPECT_EQ(variables.Find("a.size"), nullptr);
  EXPECT_EQ(variables.Find("a.0"), nullptr);
  Tag("var", {{"name", "a"}, {"system", "explode"}, {"source", "x"}});
  EXPECT_EQ(Log(), Lines{});
  EXPECT_EQ(variables.GetString("a.0"), "x");
  Tag("var", {{"name", "b"}, {"data", "1"}});
  EXPECT_EQ(Log(), Lines{kBlockRefused});
  EXPECT_EQ(variables.Find("b"), nullptr);
  Tag("var", {{"name", "a.0"}, {"data", "$absent+1"}});
  EXPECT_EQ(Log(), Lines{});
  EXPECT_EQ(variables.GetString("a.0"), "1");
  EXPECT_EQ(variables.Find("absent"), nullptr);
}

}  // namespace
}  // namespace velmora
