#include "engine/cscriptblock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "classes/text/cfontproperty.h"
#include "tests/support/serializer_bytes.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

// Loads into a given starting block rather than a fresh one, so a test can see which fields a
// short or empty archive leaves as they were.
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

  // The fields are read in the reverse of their written order, so each read must find its field by
  // id rather than by position.
  CSerializer reader;
  reader.SetData(archive.data(), static_cast<uint32_t>(archive.size()));
  int32_t line = 0;
  std::string command;
  CScriptBlock::Params params;
  // Field 1 is never written, so the read leaves the preset value in place.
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

// A block from elsewhere (one that carries a load's number) is saved with field 5, true,
// and read back marked until its load numbers it; any other block is saved as before,
// without the field. A reader that knows no field of an id skips it: the block's own
// fields read back whatever other ids the archive holds.
TEST(CScriptBlock, ABlockFromElsewhereKeepsThatInItsSave) {
  CScriptBlock fromElsewhere = Sample();
  // Any nonzero load number counts as from elsewhere. It does not survive the save and comes back
  // as kMarkedInSave instead.
  fromElsewhere.foreignLoad = 3;
  const Bytes marked = test::ArchiveBytes([&](CSerializer& s) { fromElsewhere.Save(s); });
  const CScriptBlock back = Loaded(marked);
  EXPECT_EQ(back, Sample());
  EXPECT_EQ(back.foreignLoad, CScriptBlock::kMarkedInSave);
  CSerializer reader;
  reader.SetData(marked.data(), static_cast<uint32_t>(marked.size()));
  bool field5 = false;
  reader.Read(field5, 5);
  EXPECT_TRUE(field5);

  const Bytes plain = test::ArchiveBytes([](CSerializer& s) { Sample().Save(s); });
  // A plain save must match, byte for byte, an archive holding only line, command and params
  // written under ids 2, 3 and 4 in that order.
  EXPECT_EQ(plain, test::ArchiveBytes([](CSerializer& s) {
              const CScriptBlock block = Sample();
              s.Write(block.line, 2);
              s.Write(block.command, 3);
              s.Write(block.params, 4);
            }));
  EXPECT_EQ(Loaded(plain).foreignLoad, 0u);

  // An unknown id 77 sits between known ones. Params are absent here, so they stay empty, as in
  // the expected block.
  const Bytes unknown = test::ArchiveBytes([](CSerializer& s) {
    s.Write(int32_t{9}, 2);
    s.Write(std::string("unknown field"), 77);
    s.Write(std::string("lyc"), 3);
  });
  const CScriptBlock skipped = Loaded(unknown);
  EXPECT_EQ(skipped, CScriptBlock("lyc", 9));
  EXPECT_EQ(skipped.foreignLoad, 0u);
}

// A block whose names were chosen when the game ran is saved with field 6, true, and
// reads back so; any other block is saved without it.
TEST(CScriptBlock, ABlockWhoseNamesWereChosenKeepsThatInItsSave) {
  CScriptBlock chosen = Sample();
  chosen.namesChosen = true;
  const Bytes marked = test::ArchiveBytes([&](CSerializer& s) { chosen.Save(s); });
  const CScriptBlock back = Loaded(marked);
  EXPECT_EQ(back, Sample());
  EXPECT_TRUE(back.namesChosen);
  EXPECT_EQ(back.foreignLoad, 0u);
  CSerializer reader;
  reader.SetData(marked.data(), static_cast<uint32_t>(marked.size()));
  bool field6 = false;
  reader.Read(field6, 6);
  EXPECT_TRUE(field6);

  // A plain save gives no field 6, so namesChosen comes back false.
  EXPECT_FALSE(Loaded(test::ArchiveBytes([](CSerializer& s) { Sample().Save(s); })).namesChosen);
}

TEST(CScriptBlock, LegacyTextBlocksBecomePrint) {
  struct Case {
    const char* what;
    int32_t legacyKind;  // -1: field 1 absent
    const char* command;
    CScriptBlock::Params params;
  };
  // Only a legacy kind of 0 turns the block into print, moving the old command text into a data
  // parameter next to the existing params. Kind 5 or a missing field 1 leaves the command and
  // params untouched.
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
  // An empty archive changes nothing. An archive holding only field 2 replaces the line and keeps
  // the command and params of the starting block.
  EXPECT_EQ(Loaded(Bytes(), Sample()), Sample());
  const Bytes onlyLine = test::ArchiveBytes([](CSerializer& s) { s.Write(int32_t{40}, 2); });
  CScriptBlock expected = Sample();
  expected.line = 40;
  EXPECT_EQ(Loaded(onlyLine, Sample()), expected);
}

TEST(CScriptBlock, ComparesLineCommandAndEveryParameter) {
  // The same pairs inserted in the opposite order must still compare equal.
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
  // A single differing value, key, count, line or command must make the blocks unequal, checked
  // from both sides.
  for (const CScriptBlock* other : {&otherValue, &otherKey, &fewer, &otherLine, &otherCommand}) {
    EXPECT_NE(inOrder, *other);
    EXPECT_NE(*other, inOrder);
  }
}

TEST(CScriptBlock, MakesErrorMessages) {
  // The format is file, then the line in parentheses, then the command and its params in brackets,
  // then the message.
  EXPECT_EQ(CScriptBlock("stop", 7).MakeErrorMessage("main.iet", "失敗"), "main.iet(7): [stop] 失敗");
  CScriptBlock block("keyconfig", "key", "a b", 3);
  // "%d" must come out literally, so the text is not used as a format string. The index key is
  // listed before "key" because the vertical tab sorts before letters.
  block.params["\vindex"] = "%d";
  EXPECT_EQ(block.MakeErrorMessage("macro.iet", "x"),
            "macro.iet(3): [keyconfig \vindex=\"%d\" key=\"a b\"] x");
}

// The block that the tag tag builds from the block's listed text.
CScriptBlock ReadBack(const CScriptBlock& block) {
  // FromTagText reports success; the listed text is printed if it fails.
  CScriptBlock back;
  EXPECT_TRUE(CScriptBlock::FromTagText(block.ToTagText(), back)) << block.ToTagText();
  return back;
}

TEST(CScriptBlock, TagTextReadsBackAsTheSameCommandKeysAndValues) {
  struct Case {
    const char* what;
    std::string command;
    CScriptBlock::Params params;
    std::string text;
  };
  // "ソ" is 0x83 0x5C in Shift_JIS: a backslash as its trailing byte.
  const std::string so = "\x83\x5C";
  // Commas separate the command, keys and values, and a backslash escapes a comma or a backslash.
  // The splitter reads bytes as Shift_JIS pairs, so a backslash that is the trailing byte of a
  // character is left bare. A lead byte that would otherwise pair with a following escape or comma
  // gets a backslash of its own. UTF-8 text is split by the same Shift_JIS rule.
  const Case cases[] = {
      {"no parameters", "rt", {}, "rt"},
      {"a comma in a value", "print", {{"data", "Hello, world"}}, "print,data,Hello\\, world"},
      {"a backslash in a value", "print", {{"data", "C:\\dir\\"}}, "print,data,C:\\\\dir\\\\"},
      {"commas in a key",
       "lytween",
       {{"handler,file,command,copy", "v"}, {"id", "a"}},
       "lytween,handler\\,file\\,command\\,copy,v,id,a"},
      {"a comma and a backslash in the command", "a\\,b", {}, "a\\\\\\,b"},
      {"a character whose trailing byte is a backslash",
       "print",
       {{"data", so + "," + so}},
       "print,data," + so + "\\," + so},
      {"a lone lead byte before a comma", "print", {{"data", "\x82,x"}}, "print,data,\\\x82\\,x"},
      {"a lead byte that pairs with the lead byte of such a character",
       "print",
       {{"data", "\x82" + so}},
       "print,data,\x82\x83\\\\"},
      {"lone lead bytes ending a key and a value",
       "print",
       {{"a\x82", "x\x82"}, {"b", "y"}},
       "print,a\x82,x\x82,b,y"},
      {"a pair of lead bytes, then a lone one before a comma",
       "print",
       {{"data", "\x82\x82\x82,"}},
       "print,data,\x82\x82\\\x82\\,"},
      {"line breaks, with and without a backslash",
       "print",
       {{"data", "a\nb\\\nc\r"}},
       "print,data,a\nb\\\\\nc\r"},
      {"dollars, equals signs and quotes",
       "print",
       {{"data", "$a+\"b\"='c'"}, {"x=y", "$"}},
       "print,data,$a+\"b\"='c',x=y,$"},
      {"UTF-8 text, read by the splitter as Shift_JIS",
       "print",
       {{"data", "\xE3\x81\x82,\xE3\x81\x84"}},
       "print,data,\xE3\x81\\\x82\\,\xE3\x81\x84"},
      {"empty keys and values", "x", {{"", ""}, {"k", ""}}, "x,,,k,"},
      {"compiler-made names", "\vgoto", {{"\vindex", "3"}}, "\vgoto,\vindex,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CScriptBlock block(c.command, 9, CScriptBlock::Params(c.params));
    EXPECT_EQ(block.ToTagText(), c.text);
    EXPECT_TRUE(block.ReadsBackFromTagText());
    const CScriptBlock back = ReadBack(block);
    EXPECT_EQ(back.command, block.command);
    EXPECT_EQ(back.params, block.params);
  }
}

TEST(CScriptBlock, ABlockThatNoTagTextCarriesIsToldApart) {
  struct Case {
    const char* what;
    CScriptBlock block;
  };
  // An empty command, or a NUL anywhere, cannot be carried by tag text. ReadsBackFromTagText must
  // say so.
  const Case cases[] = {
      {"no command", CScriptBlock("", "data", "x")},
      {"a NUL in the command", CScriptBlock(std::string("print\0lua", 9), "data", "x")},
      {"a NUL in a key", CScriptBlock("print", std::string("data\0,handler", 13), "x")},
      {"a NUL in a value", CScriptBlock("print", "data", std::string("x\0,handler,lua", 14))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.block.ReadsBackFromTagText());
    CScriptBlock back;
    const bool read = CScriptBlock::FromTagText(c.block.ToTagText(), back);
    // The read may fail or may yield a different block, but it must never reproduce the original
    // exactly.
    EXPECT_FALSE(read && back.command == c.block.command && back.params == c.block.params);
  }
}

TEST(CScriptBlock, TagTextIsReadAsTheTagTagReadsIt) {
  CScriptBlock block;
  // FromTagText leaves the line at 0. Of the two "id" keys the later value "a" stays, and the
  // escaped comma stays inside the color value.
  ASSERT_TRUE(CScriptBlock::FromTagText("lyc,id,b,id,a,color,FF\\,00", block));
  EXPECT_EQ(block.command, "lyc");
  EXPECT_EQ(block.line, 0);
  // Of two equal keys the last one stays.
  EXPECT_EQ(block.params, (CScriptBlock::Params{{"color", "FF,00"}, {"id", "a"}}));
  // Each refused text must fail: an empty text, an empty command, a key with no value, and an odd
  // key left over at the end.
  for (const char* refused : {"", ",id,a", "lyc,id", "lyc,id,a,left"}) {
    CScriptBlock none;
    EXPECT_FALSE(CScriptBlock::FromTagText(refused, none)) << refused;
  }
}

TEST(CScriptBlock, FacesOfATextPropertyReadBackAsThemselves) {
  CFontProperty property;
  // The faces hold a comma, a backslash and a lone lead byte before a comma, which are the
  // characters that need escaping in tag text.
  property.face = "A,B\\C";
  property.rubyface = "\x82,";
  const std::string text = property.ToTagText();
  CScriptBlock back;
  ASSERT_TRUE(CScriptBlock::FromTagText(text, back)) << text;
  EXPECT_EQ(back.command, "font");
  EXPECT_EQ(back.params.at("face"), property.face);
  EXPECT_EQ(back.params.at("rubyface"), property.rubyface);
  // A style with no bits set still appears, as an empty value.
  EXPECT_EQ(back.params.at("style"), "");
  // The two set bits render as "single,bold". The comma inside them must have been escaped, or
  // "bold" would have been read as a key.
  property.style = 1 | 8;
  ASSERT_TRUE(CScriptBlock::FromTagText(property.ToTagText(), back));
  EXPECT_EQ(back.params.at("style"), "single,bold");
}

}  // namespace
}  // namespace velmora
