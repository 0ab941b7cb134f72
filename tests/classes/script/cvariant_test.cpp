#include "classes/script/cvariant.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

CVariant Text(const std::string& text) {
  CVariant value;
  value.SetString(text);
  return value;
}

TEST(CVariant, NewValueIsTheIntegerZero) {
  CVariant value;
  EXPECT_EQ(value.ToString(), "0");
  EXPECT_EQ(value.ToInt(), 0);
  EXPECT_TRUE(value.IsNumeric());
  EXPECT_FALSE(value.IsString());
}

struct TextCase {
  const char* text;
  int32_t number;
  bool numeric;
};

TEST(CVariant, ReadsTextAsA32BitUnsignedConversion) {
  const TextCase cases[] = {
      {"0x1F", 31, true},
      {"0X1f", 31, true},
      {"0x", 0, true},
      {"0xG", 0, false},
      {"-", 0, true},
      {"--1", 0, false},
      {"007", 7, true},
      {"999999999", 999999999, true},
      {"1234567890", 1234567890, true},
      {"-1", -1, true},
      {"-5", -5, true},
      {"12abc", 12, false},
      {"abc", 0, false},
      {"", 0, false},
      {"+5", 5, false},
      {"5x", 5, false},
      {" 5", 5, false},
      {" 0x10", 0, false},
      // strtoul with a 32-bit unsigned long: overflow answers 4294967295.
      {"4294967295", -1, true},
      {"4294967296", -1, true},
      {"99999999999", -1, true},
      {"2147483648", INT32_MIN, true},
      {"0xFFFFFFFF", -1, true},
      {"0x100000000", -1, true},
      {"-4294967295", 1, true},
  };
  for (const TextCase& c : cases) {
    CVariant value = Text(c.text);
    EXPECT_EQ(value.ToInt(), c.number) << '"' << c.text << '"';
    EXPECT_EQ(value.IsNumeric(), c.numeric) << '"' << c.text << '"';
    EXPECT_TRUE(value.IsString());
    EXPECT_EQ(value.ToString(), c.text);
  }
}

TEST(CVariant, PrintsIntegersInDecimal) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"}, {-12, "-12"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto& [number, text] : cases) {
    CVariant value;
    value.SetInt(number);
    EXPECT_EQ(value.ToString(), text);
    EXPECT_EQ(value.ToInt(), number);
  }
}

TEST(CVariant, AssignmentDropsTheKeptConversion) {
  CVariant value;
  value.SetInt(-12);
  EXPECT_EQ(value.ToString(), "-12");
  EXPECT_FALSE(value.IsString());
  value.SetString("abc");
  EXPECT_EQ(value.ToInt(), 0);
  value.SetInt(7);
  EXPECT_EQ(value.ToString(), "7");
  EXPECT_FALSE(value.IsString());
}

// Whether a text is a number is read once and kept, as its number is, until the next
// assignment: a long text added again and again is not read again each time.
TEST(CVariant, WhetherATextIsNumericIsKeptUntilTheNextAssignment) {
  struct Case {
    const char* text;
    bool numeric;
  };
  for (const Case& c : {Case{"123", true}, Case{"12a", false}, Case{"0x1F", true}, Case{"", false}}) {
    SCOPED_TRACE(c.text);
    CVariant value = Text(c.text);
    EXPECT_FALSE(value.NumericKnown());
    EXPECT_EQ(value.IsNumeric(), c.numeric);
    EXPECT_TRUE(value.NumericKnown());
    EXPECT_EQ(value.IsNumeric(), c.numeric);
    value.SetString(c.numeric ? "x" : "5");
    EXPECT_FALSE(value.NumericKnown());
    EXPECT_EQ(value.IsNumeric(), !c.numeric);
  }
  CVariant number;
  number.SetInt(5);
  EXPECT_TRUE(number.NumericKnown());
  EXPECT_TRUE(number.NumberKnown());
}

TEST(CVariant, CopiesCarryBothRepresentations) {
  CVariant value = Text("42");
  EXPECT_EQ(value.ToInt(), 42);
  CVariant copy = value;
  EXPECT_TRUE(copy.IsString());
  EXPECT_EQ(copy.ToString(), "42");
  EXPECT_EQ(copy.ToInt(), 42);
}

}  // namespace
// A text that outgrows the room a value held takes room of its own size, not twice the
// old room: a variable doubled up to the text limit holds one text's bytes.
TEST(CVariant, ALongerTextTakesRoomOfItsOwnSize) {
  CVariant value;
  value.SetString(std::string((15u << 20) + 1, 'a'));
  const std::string longer(16u << 20, 'b');
  value.SetString(longer);
  EXPECT_EQ(value.Text(), longer);
  EXPECT_LT(value.Text().capacity(), longer.size() + 4096);
  // A shorter one keeps the room it has.
  value.SetString("short");
  EXPECT_EQ(value.Text(), "short");
}

}  // namespace velmora
