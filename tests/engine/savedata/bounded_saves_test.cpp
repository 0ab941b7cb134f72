// Slot saves made to cost the loading game its memory or its time: millions of
// scopes, frames, font properties or blocks claimed by a megabyte, a save without its
// cursor or its variables, a file larger than any save. Each is refused before
// anything changes, with a log line, and without the memory that its counts ask for or
// the reading of bytes that cannot be a save.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/script/cvariables.h"
#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/foreign/foreignloadwork.h"
#include "engine/savedata/gamestatefields.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/save_bombs.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;
using test::SaveBomb;

// Bytes this process has read from files so far.
int64_t BytesReadByThisProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

class BoundedSavesTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    game.Write("main.iet", "[lyc id=a width=4 height=4 color=FF0000][var name=v data=1][stop]\n");
    ASSERT_FALSE(EngineFixture::Start());
    RunFrames(1);
    Tag("save", {{"file", "normal.dat"}});
    engine->variables->SetString("v", "now");
    root_ = engine->stage->root;
    Log();
  }
  Lines Load(const std::string& name) {
    // As the player's click before the load would: it is no load in a row.
    engine->foreignLoads.EndLoadsInARow();
    Tag("load", {{"file", name}});
    return Log();
  }
  void ExpectTheGameAsItWas() {
    EXPECT_EQ(engine->variables->GetString("v"), "now");
    EXPECT_EQ(engine->variables->EvaluateText("'a'+v"), "anow");
    EXPECT_EQ(engine->stage->root, root_);
    EXPECT_EQ(engine->caret.file, "main.iet");
    EXPECT_TRUE(engine->callStack.empty());
    EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  }
  // The most memory that loading the normal save holds at once.
  int64_t NormalLoadPeak() {
    test::AllocationMeter meter;
    EXPECT_EQ(Load("normal.dat"), Lines{});
    const int64_t peak = meter.PeakBytes();
    engine->variables->SetString("v", "now");
    root_ = engine->stage->root;
    return peak;
  }

  std::shared_ptr<CVelmoraLayer> root_;
};

TEST_F(BoundedSavesTest, BombsOfEveryKindAreRefusedWithoutTheMemoryTheirCountsAskFor) {
  const std::string tooDeep = "bomb.dat: 呼び出しが10000段を超えるため、読み込みません。";
  const std::string damaged = "bomb.dat: 壊れているため、読み込みません。";
  struct Case {
    SaveBomb kind;
    std::string logged;
  };
  const Case cases[] = {
      {SaveBomb::kScopes, tooDeep},       {SaveBomb::kFrames, tooDeep}, {SaveBomb::kFontStacks, damaged},
      {SaveBomb::kLayerRecords, damaged}, {SaveBomb::kQueue, damaged},
  };
  const int64_t normalPeak = NormalLoadPeak();
  for (const Case& c : cases) {
    SCOPED_TRACE(test::SaveBombName(c.kind));
    // A megabyte of empty elements: 262,144 of them.
    const std::string bomb = test::MakeSaveBomb(*engine, c.kind, 1 << 20);
    game.Write("bomb.dat", bomb);
    test::AllocationMeter meter;
    EXPECT_EQ(Load("bomb.dat"), Lines{c.logged});
    if (test::AllocationMeter::Available()) {
      EXPECT_LE(meter.PeakBytes(), normalPeak + 8 * static_cast<int64_t>(bomb.size()));
    }
    ExpectTheGameAsItWas();
  }
}

TEST_F(BoundedSavesTest, CallsAndScopesAsDeepAsTheEngineCallsLoadAndOneMoreIsRefused) {
  const size_t depth = CVelmora::kMaxCallDepth;
  const CCaret frame = engine->caret;
  struct Case {
    const char* description;
    size_t frames;
    size_t scopes;
    bool refused;
  };
  const Case cases[] = {
      {"as deep as the engine calls", depth, depth, false},
      {"a frame more", depth + 1, depth, true},
      {"a scope more", depth, depth + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    engine->callStack.assign(c.frames, frame);
    for (size_t i = 0; i < c.scopes; ++i) engine->variables->PushScope();
    game.Write("deep.dat", test::MakeSave(*engine));
    engine->callStack.clear();
    while (engine->variables->CurrentScope()) engine->variables->PopScope();

    const Lines log = Load("deep.dat");
    if (c.refused) {
      EXPECT_EQ(log, Lines{"deep.dat: 呼び出しが10000段を超えるため、読み込みません。"});
      ExpectTheGameAsItWas();
      continue;
    }
    EXPECT_EQ(log, Lines{});
    EXPECT_EQ(engine->callStack.size(), depth);
    size_t scopes = 0;
    for (; engine->variables->CurrentScope(); ++scopes) engine->variables->PopScope();
    EXPECT_EQ(scopes, depth);
    ASSERT_EQ(Load("normal.dat"), Lines{});
    engine->variables->SetString("v", "now");
    root_ = engine->stage->root;
  }
}

TEST_F(BoundedSavesTest, ASaveWithoutItsCursorOrItsVariablesIsRefused) {
  auto archiveOf = [](const std::function<void(CSerializer&)>& write) {
    CSerializer state;
    write(state);
    const CBinaryStream::CMemoryInfo* data = state.GetData();
    return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
  };
  struct Case {
    const char* description;
    std::string file;
  };
  const Case cases[] = {
      {"a header alone", test::SlotSaveFile("")},
      {"no cursor", test::SlotSaveFile(
                        archiveOf([this](CSerializer& s) { s.Write(*engine->variables, kVariablesField); }))},
      {"no variables", test::SlotSaveFile(archiveOf([this](CSerializer& s) { s.Write(engine->caret, 3); }))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    game.Write("part.dat", c.file);
    EXPECT_EQ(Load("part.dat"), Lines{"part.dat: 壊れているため、読み込みません。"});
    ExpectTheGameAsItWas();
  }
}

TEST_F(BoundedSavesTest, ASaveLargerThanALoadReadsIsNotWrittenAndTheOneThereStays) {
  const std::string previous = game.Read("normal.dat");
  // Texts as long as a variable holds, more of them than a save file may hold.
  const std::string longest(CVariables::kMaxTextSize, 'x');
  for (int i = 0; i < 4; ++i) engine->variables->SetString("long" + std::to_string(i), longest);
  Tag("save", {{"file", "normal.dat"}});
  EXPECT_EQ(Log(), Lines{"normal.dat: 書き込めません。"});
  EXPECT_EQ(game.Read("normal.dat"), previous);
  // One text less fits, and loads again.
  engine->variables->SetString("long3", "");
  Tag("save", {{"file", "normal.dat"}});
  EXPECT_EQ(Load("normal.dat"), Lines{});
  EXPECT_EQ(engine->variables->GetString("long2").size(), longest.size());
}

TEST_F(BoundedSavesTest, AFileLargerThanAnySaveIsRefusedWithoutBeingRead) {
  const std::string save = game.Read("normal.dat");
  struct Case {
    uintmax_t size;
    bool refused;
  };
  // A save with a hole behind it: the archive ends where its table says.
  const Case cases[] = {
      {CSaveData::kMaxFileSize, false},
      {CSaveData::kMaxFileSize + 1, true},
      {600u << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    game.Write("large.dat", save);
    std::filesystem::resize_file(game.path() / "large.dat", c.size);
    const int64_t before = BytesReadByThisProcess();
    const Lines log = Load("large.dat");
    const int64_t read = BytesReadByThisProcess() - before;
    if (!c.refused) {
      EXPECT_EQ(log, Lines{});
      EXPECT_GE(read, static_cast<int64_t>(c.size));
      EXPECT_EQ(engine->variables->GetString("v"), "1");
      ASSERT_EQ(Load("normal.dat"), Lines{});
      engine->variables->SetString("v", "now");
      root_ = engine->stage->root;
      continue;
    }
    EXPECT_EQ(log, Lines{"large.dat: 壊れているため、読み込みません。"});
    EXPECT_LT(read, 1 << 20);
    ExpectTheGameAsItWas();
  }
}

}  // namespace
}  // namespace velmora
