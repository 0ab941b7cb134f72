// A save brings back at most so many message layers, whatever number of names it holds:
// each name asks for a text layer with fonts of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "engine/savedata/savedmessagelayers.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

class SavedMessageLayersTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    StartStopped();
    engine->debugLevel = 1;
    Log();
  }
};

TEST_F(SavedMessageLayersTest, NamesPastTheBoundAreDroppedWithOneLineNamingTheSave) {
  const size_t before = engine->stage->messageLayers.size();
  const size_t named = kMaxSavedMessageLayers + 44;
  WriteAlteredSave("many.dat", [named](CVelmora& e) {
    for (size_t i = 0; i < named; ++i) {
      const std::string layer = "m" + std::to_string(1000 + i);
      e.saveData->pageBlocks[layer] = {CScriptBlock("print", "data", "a", 1)};
      e.saveData->pageStartSettings[layer] = CScriptBlock("indent", 1);
    }
  });
  Tag("load", {{"file", "many.dat"}});
  EXPECT_EQ(Log(), Lines{"many.dat: メッセージレイヤーが256枚を超えるため、超えた分を読み込みません。"});
  // The current layer, and the first names in order.
  EXPECT_LE(engine->stage->messageLayers.size(), before + kMaxSavedMessageLayers);
  EXPECT_EQ(engine->saveData->pageBlocks.size(), kMaxSavedMessageLayers - 1);
  EXPECT_EQ(engine->saveData->pageBlocks.count("m1000"), 1u);
  EXPECT_EQ(engine->saveData->pageBlocks.count("m1299"), 0u);
  EXPECT_EQ(engine->saveData->pageStartSettings.size(), kMaxSavedMessageLayers - 1);
}

TEST_F(SavedMessageLayersTest, AGameOfAFewLayersComesBackWhole) {
  for (const char* layer : {"name", "side"}) {
    Tag("chgmsg", {{"id", layer}});
    Tag("print", {{"data", "a"}});
    Tag("/chgmsg");
  }
  Tag("save", {{"file", "few.dat"}});
  Tag("load", {{"file", "few.dat"}});
  EXPECT_EQ(Log(), Lines{});
  EXPECT_EQ(engine->saveData->pageBlocks.count("name"), 1u);
  EXPECT_EQ(engine->saveData->pageBlocks.count("side"), 1u);
}

}  // namespace
}  // namespace velmora
