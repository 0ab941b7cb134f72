/*
 * Round-trips the game-wide and system save payloads through WriteGameData, WriteSystemData and
 * ReadGlobalData, and checks the byte layout against one written out by hand. Each test serializes
 * the fixture's `written` variables and `record`, then reads them into `read` and `readRecord`,
 * which start with values of their own so that anything left untouched can be seen. The payload
 * kind picks which variables are restored: 'G' brings the record and the "g." names, and 'X'
 * brings the "s." names. A false return from Read means success. Cut, oversized or unknown input
 * must change nothing.
 */
#include "engine/savedata/globaldata.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmoravariables.h"
#include "tests/support/pack_writer.h"

namespace velmora {
namespace {

// Copies the serializer's buffer into a string. A null GetData gives an empty string, which the
// readers accept as "no fields".
std::string Archive(CSerializer& serializer) {
  const CBinaryStream::CMemoryInfo* data = serializer.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

// Passes the payload to ReadGlobalData as a pointer and a 32-bit length. Its result is returned as
// it stands, so true means the read was refused.
bool Read(char kind, const std::string& payload, ReadBlockRecord& record, CVelmoraVariables& variables) {
  return ReadGlobalData(kind, reinterpret_cast<const uint8_t*>(payload.data()),
                        static_cast<uint32_t>(payload.size()), record, variables);
}

class GlobalDataTest : public ::testing::Test {
 protected:
  GlobalDataTest() {
    // One script with read blocks and one with an empty list, so that both cases survive the round
    // trip.
    record = {{"main.iet", {0, 1, 7}}, {"other.iet", {}}};
    // One name from each prefix (g., s., none, t.), so each test can check which group a kind
    // carries.
    written.SetInt("g.count", 5);
    written.SetString("g.name", "player");
    written.SetInt("s.bgmvol", 300);
    written.SetInt("plain", 1);
    written.SetInt("t.temporary", 2);
  }

  std::string GamePayload() {
    CSerializer serializer;
    WriteGameData(serializer, record, written);
    return Archive(serializer);
  }
  std::string SystemPayload() {
    CSerializer serializer;
    WriteSystemData(serializer, written);
    return Archive(serializer);
  }

  ReadBlockRecord record;
  CVelmoraVariables written;
  // Pre-filled so that a test can tell whether a read replaced the record or left it alone.
  ReadBlockRecord readRecord{{"old.iet", {3}}};
  CVelmoraVariables read;
};

TEST_F(GlobalDataTest, SavegHoldsTheRecordAndTheGameWideVariablesOnly) {
  read.SetString("g.name", "before");
  read.SetInt("kept", 9);
  read.SetGlobalChanged(false);
  ASSERT_FALSE(Read('G', GamePayload(), readRecord, read));
  EXPECT_EQ(readRecord, record);
  EXPECT_EQ(read.GetString("g.count"), "5");
  EXPECT_EQ(read.GetString("g.name"), "player");
  // The "s.", unprefixed and "t." names are written to the game payload's source but must not come
  // back from it.
  EXPECT_EQ(read.Find("s.bgmvol"), nullptr);
  EXPECT_EQ(read.Find("plain"), nullptr);
  EXPECT_EQ(read.Find("t.temporary"), nullptr);
  // A name the payload lacks is kept: reading merges into the variables and does not clear them.
  EXPECT_EQ(read.GetInt("kept"), 9);
  // Loading is no change by the player.
  EXPECT_FALSE(read.IsGlobalChanged());
}

// The layout written out by hand: the id table (count, then id and offset from the
// archive's start), then per field a count and its entries.
TEST_F(GlobalDataTest, ThePayloadLayoutIsReadAsDocumented) {
  using test::LittleEndian32;
  // A length-prefixed string: "g.count" becomes 7 in little-endian followed by its seven bytes.
  const auto text = [](const std::string& bytes) {
    return LittleEndian32(static_cast<uint32_t>(bytes.size())) + bytes;
  };
  const std::string record =
      LittleEndian32(1) + text("main.iet") + LittleEndian32(2) + LittleEndian32(0) + LittleEndian32(3);
  const std::string globals = LittleEndian32(1) + text("g.count") + text("5");
  // Two ids at 4 bytes count + 2 × (id, offset) = 20 bytes, so field 1 (the record) starts at 20
  // and field 2 (the globals) at 20 + record.size().
  const std::string payload = LittleEndian32(2) + LittleEndian32(1) + LittleEndian32(20) + LittleEndian32(2) +
                              LittleEndian32(20 + static_cast<uint32_t>(record.size())) + record + globals;
  ASSERT_FALSE(Read('G', payload, readRecord, read));
  EXPECT_EQ(readRecord, (ReadBlockRecord{{"main.iet", {0, 3}}}));
  EXPECT_EQ(read.GetInt("g.count"), 5);
}

TEST_F(GlobalDataTest, SystemDatHoldsTheSystemVariablesOnly) {
  ASSERT_FALSE(Read('X', SystemPayload(), readRecord, read));
  EXPECT_EQ(read.GetInt("s.bgmvol"), 300);
  EXPECT_EQ(read.Find("g.count"), nullptr);
  EXPECT_EQ(readRecord, (ReadBlockRecord{{"old.iet", {3}}}));
}

// Every prefix from 1 byte up to one short of the whole is tried for both kinds. Each must fail
// and leave the record and the variables exactly as they were, so nothing is applied until the
// whole payload has parsed.
TEST_F(GlobalDataTest, APayloadCutShortAnywhereIsNotReadAtAll) {
  for (const char kind : {'G', 'X'}) {
    const std::string payload = kind == 'G' ? GamePayload() : SystemPayload();
    for (size_t length = 1; length < payload.size(); ++length) {
      SCOPED_TRACE(std::string(1, kind) + " cut to " + std::to_string(length));
      ReadBlockRecord before{{"old.iet", {3}}};
      CVelmoraVariables variables;
      variables.SetInt("s.bgmvol", 1000);
      ASSERT_TRUE(Read(kind, payload.substr(0, length), before, variables));
      EXPECT_EQ(before, (ReadBlockRecord{{"old.iet", {3}}}));
      EXPECT_EQ(variables.GetString("s.bgmvol"), "1000");
      EXPECT_EQ(variables.Find("g.count"), nullptr);
    }
  }
}

TEST_F(GlobalDataTest, CountsAndOffsetsBeyondTheDataAreRefused) {
  std::string payload = SystemPayload();
  // The id table: a count of one, then the id 1 and its offset.
  std::string farOffset = payload;
  // Byte 8 is the low byte of the first offset, so the offset now points past the end of the data.
  farOffset[8] = '\x7F';
  EXPECT_TRUE(Read('X', farOffset, readRecord, read));
  std::string hugeTable = payload;
  // Byte 3 is the high byte of the table count, which now claims far more entries than the payload
  // can hold.
  hugeTable[3] = '\x40';
  EXPECT_TRUE(Read('X', hugeTable, readRecord, read));
  std::string hugeMap = payload;
  // The first field begins right after the 12-byte table, so byte 15 is the high byte of its map
  // count.
  hugeMap[12 + 3] = '\x40';
  EXPECT_TRUE(Read('X', hugeMap, readRecord, read));
  EXPECT_EQ(read.Find("s.bgmvol"), nullptr);
}

TEST_F(GlobalDataTest, MissingFieldsAndOtherKindsLeaveEverythingAsItWas) {
  read.SetInt("g.count", 1);
  // An empty payload counts as success with nothing in it. An unknown kind is also not an error,
  // and neither changes anything.
  EXPECT_FALSE(Read('G', "", readRecord, read));
  EXPECT_FALSE(Read('Q', GamePayload(), readRecord, read));
  EXPECT_EQ(read.GetInt("g.count"), 1);
  EXPECT_EQ(readRecord, (ReadBlockRecord{{"old.iet", {3}}}));
}

}  // namespace
}  // namespace velmora
