// The text property as scripts set it and save data keeps it.
#include "classes/text/cfontproperty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "tests/classes/serialize/serializer_test_types.h"

namespace velmora {
namespace {

using Params = CScriptParams;

// Copies the starting property and applies the parameters to the copy, so the tests can start from
// a property other than the default.
CFontProperty Applied(const Params& params, const CFontProperty& start = CFontProperty()) {
  CFontProperty property = start;
  property.ApplyParameters(params);
  return property;
}

TEST(CFontProperty, DefaultsAreThoseOfAFreshMessageLayer) {
  const CFontProperty p;
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 480);
  EXPECT_TRUE(p.anchorcenter);
  EXPECT_EQ(p.entirexscale, 0x10000);
  EXPECT_EQ(p.face, "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");
  EXPECT_EQ(p.rubyface, p.face);
  EXPECT_EQ(p.size, 24);
  EXPECT_EQ(p.rubysize, 8);
  EXPECT_EQ(p.color, 0xFFFFFFu);
  EXPECT_EQ(p.align, 0);
  EXPECT_FALSE(p.vertical);
  EXPECT_TRUE(p.hung);
}

TEST(CFontProperty, AnEmptyParameterMapChangesNothing) {
  CFontProperty start;
  start.left = 7;
  start.style = 0x11;
  // Fields whose keys are absent keep their starting values.
  const CFontProperty p = Applied({}, start);
  EXPECT_EQ(p.left, 7);
  EXPECT_EQ(p.style, 0x11);
}

TEST(CFontProperty, NumbersAreReadAsTheScriptsWriteThem) {
  struct Case {
    const char* key;
    const char* value;
    int64_t expected;
    int64_t (*read)(const CFontProperty&);
  };
  // Each case applies one key and reads one field. Leading space and trailing units are skipped ("
  // -12px" gives -12), and text that is not a number gives 0. size is capped, with 300 giving 44.
  // The scales are percentages turned into 16.16 fixed point: 150 gives 150 * 65536 / 100 =
  // 0x18000, and 33 gives 21626.88, truncated to 21626. Colours read as hex with or without "0x".
  // A flag is 1 for any nonzero number, and "yes" reads as 0.
  const Case cases[] = {
      {"left", " -12px", -12, [](const CFontProperty& p) -> int64_t { return p.left; }},
      {"top", "abc", 0, [](const CFontProperty& p) -> int64_t { return p.top; }},
      {"size", "300", 44, [](const CFontProperty& p) -> int64_t { return p.size; }},
      {"size", "0", 0, [](const CFontProperty& p) -> int64_t { return p.size; }},
      {"rubysize", "12", 12, [](const CFontProperty& p) -> int64_t { return p.rubysize; }},
      {"kerning", "-2", -2, [](const CFontProperty& p) -> int64_t { return p.kerning; }},
      {"xscale", "150", 0x18000, [](const CFontProperty& p) -> int64_t { return p.xscale; }},
      {"yscale", "-50", -32768, [](const CFontProperty& p) -> int64_t { return p.yscale; }},
      {"entirexscale", "33", 21626, [](const CFontProperty& p) -> int64_t { return p.entirexscale; }},
      {"entireyscale", "nothing", 0, [](const CFontProperty& p) -> int64_t { return p.entireyscale; }},
      {"color", "ff0000", 0xFF0000, [](const CFontProperty& p) -> int64_t { return p.color; }},
      {"color", "0xFF0000", 0xFF0000, [](const CFontProperty& p) -> int64_t { return p.color; }},
      {"shadowcolor", "zz", 0, [](const CFontProperty& p) -> int64_t { return p.shadowcolor; }},
      {"visible", "2", 1, [](const CFontProperty& p) -> int64_t { return p.visible; }},
      {"visible", "yes", 0, [](const CFontProperty& p) -> int64_t { return p.visible; }},
      {"hung", "0", 0, [](const CFontProperty& p) -> int64_t { return p.hung; }},
      {"layermode", "screen", 4, [](const CFontProperty& p) -> int64_t { return p.layermode; }},
      {"layermode", "multiply", 2, [](const CFontProperty& p) -> int64_t { return p.layermode; }},
      {"align", "equalize", 3, [](const CFontProperty& p) -> int64_t { return p.align; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    EXPECT_EQ(c.read(Applied({{c.key, c.value}})), c.expected);
  }
}

TEST(CFontProperty, UnknownWordsLeaveLayerModeAndAlignmentAlone) {
  CFontProperty start;
  start.layermode = 1;
  start.align = 2;
  // Only known lowercase words are taken: "Add" is not, although "add" is used below.
  const CFontProperty p = Applied({{"layermode", "Add"}, {"align", "middle"}}, start);
  EXPECT_EQ(p.layermode, 1);
  EXPECT_EQ(p.align, 2);
}

TEST(CFontProperty, StyleWordsOnlyAddBits) {
  CFontProperty start;
  start.style = 0x01;
  // Style words are ORed into what is there, so 0x01 with "bold,italic" becomes 0x19.
  EXPECT_EQ(Applied({{"style", "bold,italic"}}, start).style, 0x19);
  // Empty items between commas are skipped.
  EXPECT_EQ(Applied({{"style", ",shadow,,wavy,outline_shadow"}}).style, 0x06);
  EXPECT_EQ(Applied({{"style", "underline,strikeout"}}).style, 0x60);
}

TEST(CFontProperty, FacesAreKeptByteForByte) {
  const CFontProperty p = Applied({{"face", "\x96\xbe\x92\xa9"}, {"rubyface", "ruby face"}});
  // Faces are stored without any charset conversion.
  EXPECT_EQ(p.face, "\x96\xbe\x92\xa9");
  EXPECT_EQ(p.rubyface, "ruby face");
}

TEST(CFontProperty, TheTagTextEscapesTheFacesAsABlocksValues) {
  CFontProperty p;
  p.face = "A,B\\C";
  p.rubyface = "\x82,";
  p.style = 1 | 8;
  const std::string text = p.ToTagText();
  EXPECT_NE(text.find(",face,A\\,B\\\\C,rubyface,\\\x82\\,,anchorcenter,"), std::string::npos) << text;
  // The style is written as words joined by a comma that is itself escaped, because the whole list
  // is one value; the last 19 characters are ",style,single\,bold".
  EXPECT_EQ(text.substr(text.size() - 19), ",style,single\\,bold");
  // An ordinary face is written as it is.
  p.face = "\x96\xbe\x92\xa9";
  EXPECT_NE(p.ToTagText().find(",face,\x96\xbe\x92\xa9,"), std::string::npos);
}

// Serializes through Save and returns the archive's raw bytes, for comparing archives byte for
// byte.
std::vector<uint8_t> Archive(const CFontProperty& property) {
  CSerializer writer;
  property.Save(writer);
  return test::ArchiveBytes(writer.GetData());
}

TEST(CFontProperty, SaveAndLoadKeepEveryField) {
  CFontProperty saved =
      Applied({{"left", "1"},          {"top", "2"},           {"width", "3"},         {"height", "4"},
               {"entireanchorx", "5"}, {"entireanchory", "6"}, {"anchorcenter", "0"},  {"entirealpha", "7"},
               {"entirexscale", "8"},  {"entireyscale", "9"},  {"entirerotate", "10"}, {"layermode", "add"},
               {"visible", "0"},       {"alpha", "11"},        {"xscale", "12"},       {"yscale", "13"},
               {"rotate", "14"},       {"face", "F"},          {"rubyface", "R"},      {"size", "15"},
               {"rubysize", "16"},     {"spacetop", "17"},     {"spacemiddle", "18"},  {"spacebottom", "19"},
               {"kerning", "20"},      {"rubykerning", "21"},  {"color", "22"},        {"shadowcolor", "23"},
               {"outlinecolor", "24"}, {"align", "right"},     {"style", "bold"},      {"vertical", "1"},
               {"hung", "0"}});
  const std::vector<uint8_t> bytes = Archive(saved);
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CFontProperty loaded;
  loaded.Load(reader);
  // Archiving the loaded copy again gives the same bytes, so every saved field was read back.
  EXPECT_EQ(Archive(loaded), bytes);
  EXPECT_EQ(loaded.entireanchory, 6);
  EXPECT_EQ(loaded.rubysize, 16);
  EXPECT_EQ(loaded.rubykerning, 21);
  // "24" was read as hex, so outlinecolor holds 0x24.
  EXPECT_EQ(loaded.outlinecolor, 0x24u);
  EXPECT_EQ(loaded.face, "F");
  EXPECT_TRUE(loaded.vertical);
  EXPECT_FALSE(loaded.hung);
  // Ids 0 and 32 are never used: 33 fields, 8 bytes of table each, and a count.
  uint32_t entries = 0;
  // The archive's first four bytes hold the entry count, read here in host byte order.
  std::memcpy(&entries, bytes.data(), 4);
  EXPECT_EQ(entries, 33u);
}

TEST(CFontProperty, FieldsMissingFromTheArchiveKeepTheirValues) {
  CSerializer writer;
  // Only ids 1 and 2 are written, which Load takes as face and rubyface.
  writer.Write(std::string("face one"), 1);
  writer.Write(std::string("face two"), 2);
  const std::vector<uint8_t> bytes = test::ArchiveBytes(writer.GetData());
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CFontProperty loaded;
  loaded.left = 99;
  // Load overwrites only the fields found in the archive; left keeps 99 and size its default of
  // 24.
  loaded.Load(reader);
  EXPECT_EQ(loaded.face, "face one");
  EXPECT_EQ(loaded.rubyface, "face two");
  EXPECT_EQ(loaded.left, 99);
  EXPECT_EQ(loaded.size, 24);
}

TEST(CFontProperty, LoadedDistancesStayWhereTheLayoutCanAddThemUp) {
  // A crafted save: spaces and kernings that would overflow a line's height or a row.
  CFontProperty extreme;
  for (int32_t* field :
       {&extreme.left, &extreme.width, &extreme.spacetop, &extreme.spacebottom, &extreme.kerning})
    *field = 2000000000;
  extreme.top = -2000000000;
  extreme.rubykerning = -70000;
  extreme.spacemiddle = 65536;
  const std::vector<uint8_t> bytes = Archive(extreme);
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CFontProperty loaded;
  loaded.Load(reader);
  const int32_t bound = CFontProperty::kMaxDistance;
  // Load clamps each distance into the range -kMaxDistance to kMaxDistance.
  EXPECT_EQ(loaded.left, bound);
  EXPECT_EQ(loaded.width, bound);
  EXPECT_EQ(loaded.spacetop, bound);
  EXPECT_EQ(loaded.spacebottom, bound);
  EXPECT_EQ(loaded.kerning, bound);
  EXPECT_EQ(loaded.top, -bound);
  EXPECT_EQ(loaded.rubykerning, -bound);
  EXPECT_EQ(loaded.spacemiddle, 65536);  // within the bound: kept
}

}  // namespace
}  // namespace velmora
