#include "engine/cscriptblock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "tests/support/serializer_bytes.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

CScriptBlock Loaded(const Bytes& archive, CScriptBlock block = CScriptBlock()) {
  CSerializer reader;
  reader.SetData(archive.data(), static_cast<uint32_t>(archive.size()));
  block.Load(reader);
  return block;
}

CScriptBlock Sample() {
  CScriptBlock block("lyc", "file", "bg.png", 12);
  block.params["0"] = "bare";
  block.params["\vindex"] = "3";
  return block;
}

TEST(CScriptBlock, SavesLineCommandAndParametersUnderTheirIds) {
  const CScriptBlock block = Sample();
  const Bytes archive = test::ArchiveBytes([&](CSerializer& s) { block.Save(s); });
  EXPECT_EQ(Loaded(archive), block);

  CSerializer reader;
  reader.SetData(archive.data(), static_cast<uint32_t>(archive.size()));
  int32_t line = 0;
  std::string command;
  CScriptBlock::Params params;
  int32_t legacy = -7;
  reader.Read(params, 4);
  reader.Read(command, 3);
  reader.Read(line, 2);
  reader.Read(legacy, 1);
  EXPECT_EQ(line, 12);
  EXPECT_EQ(command, "lyc");
  EXPECT_EQ(params, block.params);
  EXPECT_EQ(legacy, -7);  // the legacy field is never written
}

TEST(CScriptBlock, LegacyTextBlocksBecomePrint) {
  struct Case {
    const char* what;
    int32_t legacyKind;  // -1: field 1 absent
    const char* command;
    CScriptBlock::Params params;
  };
  const Case cases[] = {
      {"field 1 = 0", 0, "print", {{"data", "こんにちは"}, {"x", "1"}}},
      {"field 1 = 5", 5, "こんにちは", {{"x", "1"}}},
      {"no field 1", -1, "こんにちは", {{"x", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes archive = test::ArchiveBytes([&](CSerializer& s) {
      s.Write(std::string("こんにちは"), 3);
      s.Write(CScriptBlock::Params{{"x", "1"}}, 4);
      if (c.legacyKind >= 0) s.Write(c.legacyKind, 1);
    });
    CScriptBlock block = Loaded(archive);
    EXPECT_EQ(block.command, c.command);
    EXPECT_EQ(block.params, c.params);
  }
}

TEST(CScriptBlock, AbsentFieldsLeaveTheBlockAsItWas) {
  EXPECT_EQ(Loaded(Bytes(), Sample()), Sample());
  const Bytes onlyLine = test::ArchiveBytes([](CSerializer& s) { s.Write(int32_t{40}, 2); });
  CScriptBlock expected = Sample();
  expected.line = 40;
  EXPECT_EQ(Loaded(onlyLine, Sample()), expected);
}

TEST(CScriptBlock, ComparesLineCommandAndEveryParameter) {
  CScriptBlock inOrder("t", 1);
  inOrder.params["a"] = "1";
  inOrder.params["b"] = "2";
  CScriptBlock reversed("t", 1);
  reversed.params["b"] = "2";
  reversed.params["a"] = "1";
  EXPECT_EQ(inOrder, reversed);

  CScriptBlock otherValue = inOrder;
  otherValue.params["b"] = "3";
  CScriptBlock otherKey = inOrder;
  otherKey.params.erase("b");
  otherKey.params["c"] = "2";
  CScriptBlock fewer = inOrder;
  fewer.params.erase("b");
  CScriptBlock otherLine = inOrder;
  otherLine.line = 2;
  CScriptBlock otherCommand = inOrder;
  otherCommand.command = "u";
  for (const CScriptBlock* other : {&otherValue, &otherKey, &fewer, &otherLine, &otherCommand}) {
    EXPECT_NE(inOrder, *other);
    EXPECT_NE(*other, inOrder);
  }
}

TEST(CScriptBlock, MakesErrorMessages) {
  EXPECT_EQ(CScriptBlock("stop", 7).MakeErrorMessage("main.iet", "失敗"), "main.iet(7): [stop] 失敗");
  CScriptBlock block("keyconfig", "key", "a b", 3);
  block.params["\vindex"] = "%d";
  EXPECT_EQ(block.MakeErrorMessage("macro.iet", "x"),
            "macro.iet(3): [keyconfig \vindex=\"%d\" key=\"a b\"] x");
}

}  // namespace
}  // namespace velmora
