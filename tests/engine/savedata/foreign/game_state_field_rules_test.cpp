// The inventory of a slot save (kGameStateFields): every field that the writer writes,
// and every member of the fields that hold things of several kinds, has exactly one
// rule, so that a field added later fails here until it is given one; and the inventory
// names nothing the writer does not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/foreign/gamestatefieldrules.h"
#include "engine/savedata/foreign/savedstatefilter.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/savedata/savemark.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

// The fields whose members have rules of their own: the cursor and the calls (whose
// cursors are written as the cursor is), the variables, the backlog and the keys.
constexpr int32_t kFieldsByMember[] = {kCaretField, kVariablesField, kBacklogField, kKeyConfigField};

class GameStateFieldRulesTest : public test::EngineFixture {
 protected:
  // The ids the writer writes: the fields, and the members of those that have them.
  std::set<std::pair<int32_t, int32_t>> WrittenFields() {
    game.Write("main.iet", "*start\n[stop]\n*sub\n[return]\n");
    EXPECT_FALSE(Start());
    // Everything a save can hold at once: music, a call with its scope and a queue, a
    // setting from elsewhere, the backlog.
    engine->saveData->musicRecorded = true;
    engine->saveData->musicBlock = CScriptBlock("splay", "file", "a.ogg", 1);
    engine->caret.queue.push_back(CScriptBlock("print", "data", "a", 2));
    EXPECT_FALSE(engine->Call("main.iet", "sub"));
    engine->variables->SetString("x", "1");
    engine->settingMarks.Note(kCurrentMessageLayerField, true);
    CSerializer written;
    engine->saveData->WriteState(written, true);
    const CBinaryStream::CMemoryInfo* archive = written.GetData();
    CSerializer read;
    read.SetData(archive->data, static_cast<uint32_t>(archive->size));
    std::set<std::pair<int32_t, int32_t>> fields;
    for (int32_t id : read.FieldIds()) {
      fields.insert({id, kWholeField});
      if (std::find(std::begin(kFieldsByMember), std::end(kFieldsByMember), id) == std::end(kFieldsByMember))
        continue;
      EXPECT_FALSE(read.BeginRead(id, true)) << id;
      for (int32_t member : read.GetChild().FieldIds()) {
        fields.insert({id, member});
        if (id == kCaretField) fields.insert({kCallStackField, member});
      }
    }
    return fields;
  }
};

TEST_F(GameStateFieldRulesTest, EveryFieldTheWriterWritesHasOneRule) {
  std::map<std::pair<int32_t, int32_t>, const GameStateFieldRule*> rules;
  std::set<int32_t> byMember;
  for (const GameStateFieldRule& entry : kGameStateFields) {
    EXPECT_TRUE(rules.emplace(std::pair{entry.field, entry.member}, &entry).second)
        << "field " << entry.field << " member " << entry.member << " has two rules";
    if (entry.member != kWholeField) byMember.insert(entry.field);
  }
  const std::set<std::pair<int32_t, int32_t>> written = WrittenFields();
  // A walk that found fewer has lost its way: 64 fields, and the members of five.
  EXPECT_GE(written.size(), 64u + 25u);
  for (const auto& [field, member] : written) {
    if (member == kWholeField && byMember.count(field)) continue;
    EXPECT_TRUE(rules.count({field, member}))
        << "field " << field << " member " << member << " is written without a rule in kGameStateFields";
  }
  for (int32_t field : byMember) {
    EXPECT_FALSE(rules.count({field, kWholeField}))
        << "field " << field << " has rules by member and a whole";
    EXPECT_TRUE(std::find(std::begin(kFieldsByMember), std::end(kFieldsByMember), field) !=
                    std::end(kFieldsByMember) ||
                field == kCallStackField)
        << "field " << field << ": its members are not looked at";
  }
  // The player's mark, which the file's writer adds to the archive.
  const std::pair<int32_t, int32_t> mark(CSaveMark::kField, kWholeField);
  for (const auto& [key, entry] : rules)
    EXPECT_TRUE(written.count(key) || key == mark)
        << "field " << key.first << " member " << key.second << " has a rule but is never written";
}

// The blocks' own rules (kForeignBlockFields) are those of fields that hold blocks.
TEST(GameStateFieldRules, EveryFieldOfBlocksIsInTheInventory) {
  std::set<int32_t> inventory;
  std::set<int32_t> blocks;
  for (const GameStateFieldRule& entry : kGameStateFields) {
    inventory.insert(entry.field);
    if (entry.rule == FieldRule::kBlock) blocks.insert(entry.field);
  }
  std::set<int32_t> judged;
  for (const ForeignBlockField& entry : kForeignBlockFields) {
    judged.insert(entry.field);
    EXPECT_TRUE(inventory.count(entry.field)) << entry.field;
  }
  for (int32_t field : blocks)
    EXPECT_TRUE(judged.count(field)) << "field " << field << " holds blocks unjudged";
}

}  // namespace
}  // namespace velmora
