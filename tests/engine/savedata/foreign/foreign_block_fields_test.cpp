// The inventory of what a slot save brings (kForeignBlockFields): every field that the
// reader takes and whose type can hold a block or the text of one has its rule there,
// so that a field added later is not forgotten; and every field whose rule judges its
// blocks drops an acting one from a save from elsewhere, and only from that.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/backlog/cbacklog.h"
#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"
#include "engine/savedata/foreign/savedstatefilter.h"
#include "engine/savedata/gamestatefields.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

// Class types that cannot hold a block nor a text that becomes one, each for its reason.
template <typename T>
struct HoldsNoBlock : std::false_type {};
// A flag and the path of an icon's layer.
template <>
struct HoldsNoBlock<CVelmora::CIconInfo> : std::true_type {};
// Flags, the paths of the glyph layers and their places.
template <>
struct HoldsNoBlock<CVelmora::CGlyphInfo> : std::true_type {};
// Key codes per role.
template <>
struct HoldsNoBlock<CVelmora::CVelmoraKeyConfig> : std::true_type {};

template <typename T, typename = void>
struct IsRange : std::false_type {};
template <typename T>
struct IsRange<T, std::void_t<typename T::value_type, decltype(std::declval<T&>().begin())>>
    : std::true_type {};

template <typename T, typename = void>
struct IsMap : std::false_type {};
template <typename T>
struct IsMap<T, std::void_t<typename T::key_type, typename T::mapped_type>> : std::true_type {};

template <typename T>
struct IsUniquePointer : std::false_type {};
template <typename T>
struct IsUniquePointer<std::unique_ptr<T>> : std::true_type {};

// Whether a value of the type can hold a block, or a text that the engine writes or
// reads as one. A text of its own is a name, a path or a word, which the engine never
// runs; numbers, flags and records of them (trivially copyable) hold no text; a
// container holds what its elements hold; any other class may hold a block unless
// declared above, so that a field of a new type has to be thought about.
template <typename T>
constexpr bool MayHoldBlocks() {
  using U = std::remove_cv_t<std::remove_reference_t<T>>;
  if constexpr (std::is_same_v<U, std::string> || std::is_trivially_copyable_v<U>) {
    return false;
  } else if constexpr (IsMap<U>::value) {
    return MayHoldBlocks<typename U::key_type>() || MayHoldBlocks<typename U::mapped_type>();
  } else if constexpr (IsRange<U>::value) {
    return MayHoldBlocks<typename U::value_type>();
  } else if constexpr (IsUniquePointer<U>::value) {
    return MayHoldBlocks<typename U::element_type>();
  } else {
    return !HoldsNoBlock<U>::value;
  }
}

static_assert(MayHoldBlocks<CScriptBlock>());
static_assert(MayHoldBlocks<std::map<int32_t, CScriptBlock>>());
static_assert(MayHoldBlocks<std::array<CScriptBlock, 3>>());
static_assert(MayHoldBlocks<std::vector<CCaret>>());
static_assert(MayHoldBlocks<std::map<std::string, CFontStack>>());
static_assert(!MayHoldBlocks<std::set<std::string>>());
static_assert(!MayHoldBlocks<std::map<std::string, CVelmora::TweenInfos>>());
static_assert(!MayHoldBlocks<std::unique_ptr<CVelmora::CVelmoraKeyConfig>>());

struct Field {
  int32_t id;
  std::string type;
  bool mayHoldBlocks;
};

template <typename T>
Field FieldOf(int32_t id) {
  return {id, typeid(T).name(), MayHoldBlocks<T>()};
}

// The fields the reader takes: its walk of the game state (with the music block, which it
// visits only when music was recorded), then the variables, the attached message layers
// and the backlog, which it reads into what the engine keeps them in.
std::vector<Field> ReadFields() {
  std::vector<Field> fields;
  CGameState staged;
  staged.musicRecorded = true;
  VisitGameStateFields(
      staged, staged, [&fields](int32_t id, auto& value) { fields.push_back(FieldOf<decltype(value)>(id)); });
  fields.push_back(FieldOf<decltype(*std::declval<CVelmora&>().variables)>(kVariablesField));
  fields.push_back(FieldOf<std::vector<std::string>>(kAttachedMessageLayersField));
  fields.push_back(FieldOf<decltype(*std::declval<CVelmora&>().backlog)>(kBacklogField));
  return fields;
}

TEST(ForeignBlockFields, EveryFieldThatCanHoldABlockHasItsRule) {
  std::set<int32_t> listed;
  for (const ForeignBlockField& entry : kForeignBlockFields) listed.insert(entry.field);
  std::set<int32_t> read;
  size_t holding = 0;
  for (const Field& field : ReadFields()) {
    read.insert(field.id);
    if (!field.mayHoldBlocks) continue;
    ++holding;
    EXPECT_TRUE(listed.count(field.id)) << "field " << field.id << " (" << field.type
                                        << ") can hold a block: give it its rule in kForeignBlockFields";
  }
  // The cursors, pages, records, bindings, music, effects, settings, fonts, variables
  // and backlog: a walk that found fewer has lost its way.
  EXPECT_EQ(holding, 24u);
  for (int32_t field : listed) EXPECT_TRUE(read.count(field)) << "field " << field << " is read nowhere";
}

// Puts an acting block into each field whose rule judges blocks, as a save would hold it.
using Planter = std::function<void(CVelmora&, const CScriptBlock& acting, const CScriptBlock& binding)>;

std::map<int32_t, Planter> Planters() {
  std::map<int32_t, Planter> planters = {
      {kCaretField,
       [](CVelmora& e, const CScriptBlock& a, const CScriptBlock&) { e.caret.queue.push_back(a); }},
      {kCallStackField,
       [](CVelmora& e, const CScriptBlock& a, const CScriptBlock&) {
         e.callStack.emplace_back("main.iet", 0).queue.push_back(a);
       }},
      {kPageBlocksField,
       [](CVelmora& e, const CScriptBlock& a, const CScriptBlock&) { e.saveData->pageBlocks["x"] = {a}; }},
      {kLayerRecordsField,
       [](CVelmora& e, const CScriptBlock& a, const CScriptBlock&) { e.saveData->layerRecords["x"] = {a}; }},
      {kMusicBlockField,
       [](CVelmora& e, const CScriptBlock& a, const CScriptBlock&) {
         e.saveData->musicRecorded = true;
         e.saveData->musicBlock = a;
       }},
      {kBacklogField,
       [](CVelmora& e, const CScriptBlock& a, const CScriptBlock&) {
         e.backlog->Record(*e.stage->currentMessageLayer, {}, {CScriptBlock("print", "data", "x"), a}, true,
                           "");
       }},
      {kSoundEffectsField, [](CVelmora& e, const CScriptBlock& a,
                              const CScriptBlock&) { e.saveData->soundEffectBlocks["x"] = a; }},
      {kPushHandlersField,
       [](CVelmora& e, const CScriptBlock&, const CScriptBlock& b) { e.pushHandlers[13] = b; }},
      {kPageStartSettingsField, [](CVelmora& e, const CScriptBlock& a,
                                   const CScriptBlock&) { e.saveData->pageStartSettings["x"] = a; }},
      {kPendingSettingsField,
       [](CVelmora& e, const CScriptBlock& a, const CScriptBlock&) { e.saveData->pendingSettings["x"] = a; }},
  };
  for (int32_t event = 0; event < CVelmora::EVENT_BLOCK_COUNT; ++event) {
    planters[EventBlockField(event)] = [event](CVelmora& e, const CScriptBlock&, const CScriptBlock& b) {
      e.eventBlocks[static_cast<size_t>(event)] = b;
    };
  }
  return planters;
}

class ForeignBlockFieldsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    KeepSavesInTheGameFolder();
    game.Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Start());
    RunFrames(1);
    Tag("save", {{"file", "clean.dat"}});
    Log();
  }
  // Whether the state the engine would save now holds the planted mark.
  bool StateHoldsTheMark() {
    CSerializer state;
    engine->saveData->WriteState(state, true);
    const CBinaryStream::CMemoryInfo* bytes = state.GetData();
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->size).find("planted_mark") !=
           std::string::npos;
  }
};

TEST_F(ForeignBlockFieldsTest, EveryJudgedFieldDropsAnActingBlockOfASaveFromElsewhereOnly) {
  const CScriptBlock acting("calllua", "function", "planted_mark");
  CScriptBlock binding("setonpush", "handler", "calllua");
  binding.params["function"] = "planted_mark";
  const std::map<int32_t, Planter> planters = Planters();
  for (const ForeignBlockField& entry : kForeignBlockFields) {
    if (entry.rule != ForeignBlockRule::kRunsWhenJudged && entry.rule != ForeignBlockRule::kBindingWhenJudged)
      continue;
    SCOPED_TRACE(entry.holds);
    auto planter = planters.find(entry.field);
    ASSERT_NE(planter, planters.end()) << "no way to plant a block into field " << entry.field;
    for (CSaveData::Origin origin : {CSaveData::Origin::kOwn, CSaveData::Origin::kForeign}) {
      const bool own = origin == CSaveData::Origin::kOwn;
      SCOPED_TRACE(own ? "own" : "from elsewhere");
      // Each from the same game, without what the last load brought, and as the player's
      // click on the load menu would begin it: no load is one in a row.
      engine->foreignLoads.EndLoadsInARow();
      Tag("load", {{"file", "clean.dat"}});
      WriteAlteredSave(
          "h.dat", [&](CVelmora& e) { planter->second(e, acting, binding); }, origin);
      Tag("load", {{"file", "h.dat"}});
      const std::vector<std::string> log = Log();
      EXPECT_EQ(StateHoldsTheMark(), own);
      if (!own) {
        ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
        EXPECT_NE(log[0].find("planted_mark"), std::string::npos) << log[0];
      }
    }
  }
}

}  // namespace
}  // namespace velmora
