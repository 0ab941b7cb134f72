/*
 * Checks the 32-bit string-to-number readers on fixed inputs: StrToLong32 clamps to the int32
 * range and reports through its end pointer how many characters it took, StrToULong32 wraps a
 * negated value modulo 2^32 but saturates on overflow, and Atoi32 reads base-10 leading digits,
 * from a std::string only up to its first NUL.
 */
#include "classes/base/clong32.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace velmora {
namespace {

struct LongCase {
  const char* text;
  int base;
  int32_t expected;
  int consumed;
};

TEST(StrToLong32, ClampsAndStopsLikeA32BitLong) {
  // The consumed count includes leading spaces, so "  -42xyz" takes 5; "0xg" in base 16 takes only
  // the "0", and text with no digits, even a lone sign, leaves end at the start.
  const LongCase cases[] = {
      {"123", 10, 123, 3},
      {"  -42xyz", 10, -42, 5},
      {"+7", 10, 7, 2},
      {"2147483647", 10, 2147483647, 10},
      {"2147483648", 10, INT32_MAX, 10},
      {"99999999999999999999", 10, INT32_MAX, 20},
      {"-2147483648", 10, INT32_MIN, 11},
      {"-2147483649", 10, INT32_MIN, 11},
      {"0x1F", 16, 31, 4},
      {"0x1F", 0, 31, 4},
      {"017", 0, 15, 3},
      {"0xg", 16, 0, 1},
      {"abc", 10, 0, 0},
      {"", 10, 0, 0},
      {"-", 10, 0, 0},
  };
  for (const LongCase& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(StrToLong32(c.text, &end, c.base), c.expected) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
  }
}

TEST(StrToULong32, WrapsNegationAndSaturatesOverflow) {
  EXPECT_EQ(StrToULong32("-1", nullptr, 10), 4294967295u);
  EXPECT_EQ(StrToULong32("4294967295", nullptr, 10), 4294967295u);
  EXPECT_EQ(StrToULong32("4294967296", nullptr, 10), 4294967295u);
  // The magnitude overflows before negation, so it saturates to 4294967295 rather than wrapping to
  // 0.
  EXPECT_EQ(StrToULong32("-4294967296", nullptr, 10), 4294967295u);
  EXPECT_EQ(StrToULong32("ffffffff", nullptr, 16), 0xFFFFFFFFu);
  EXPECT_EQ(StrToULong32("-2", nullptr, 10), 4294967294u);
}

TEST(Atoi32, ReadsLeadingDigitsOnly) {
  EXPECT_EQ(Atoi32("  12abc"), 12);
  EXPECT_EQ(Atoi32("0x10"), 0);
  EXPECT_EQ(Atoi32("true"), 0);
  EXPECT_EQ(Atoi32("-5"), -5);
  EXPECT_EQ(Atoi32("3000000000"), INT32_MAX);
}

TEST(Atoi32, ReadsATextAsItsCharactersUpToTheFirstNul) {
  const std::pair<std::string, int32_t> cases[] = {
      {"7", 7},
      {"000000042", 42},
      {"999999999", 999999999},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"12a", 12},
      {"", 0},
      {std::string("5\0"
                   "9",
                   3),
       5},
      {"+5", 5},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(Atoi32(text), number) << '"' << text << '"';
}

}  // namespace
}  // namespace velmora
