/*
 * Checks EnumFontNames first against fake faces, each with family, outline, fixed-pitch and
 * Japanese flags, and then against the installed fonts. Four flags filter the list, and names are
 * appended after what the vector holds without repeats. With charset kind 0, UTF-8 families come
 * back as Shift_JIS bytes; kind 2 keeps them as UTF-8.
 */
#include "classes/system/fontnames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/charset/charset.h"
#include "platform/fonts/font_list.h"

namespace velmora {
namespace {

using platform::FontFace;

// "ＭＳ ゴシック" in UTF-8 and in Shift_JIS.
const std::string kGothicUtf8 = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
const std::string kGothicShiftJis = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";

class FontNamesTest : public ::testing::Test {
 protected:
  // Resets the charset kind to 0, the kind the other tests here run under, because
  // Utf8GamesGetEveryName sets it to 2.
  void TearDown() override { platform::SetGameCharsetKind(0); }

  // family, outline, fixed pitch, Japanese
  platform::ScopedFakeFontFaces faces_{{
      {kGothicUtf8, true, true, true},
      {"@" + kGothicUtf8, true, true, true},
      {"Serif JP", true, false, true},
      {"Serif JP", true, false, true},  // the same family again, as per style
      {"Bitmap Fixed", false, true, false},
      {"Latin Sans", true, false, false},
      {"\xED\x95\x9C\xEA\xB8\x80 Korean", true, false, false},  // not writable in Shift_JIS
  }};
};

// In this table the Korean family is never listed, and Serif JP appears once even though it is
// given twice. The vertical face comes back as "@" plus the Shift_JIS name.
TEST_F(FontNamesTest, FiltersAsAsked) {
  const std::string vertical = "@" + kGothicShiftJis;
  const struct {
    bool skipVertical, trueTypeOnly, fixedPitchOnly, shiftJisOnly;
    std::vector<std::string> expected;
  } cases[] = {
      {false, false, false, false, {kGothicShiftJis, vertical, "Serif JP", "Bitmap Fixed", "Latin Sans"}},
      {true, false, false, false, {kGothicShiftJis, "Serif JP", "Bitmap Fixed", "Latin Sans"}},
      {false, true, false, false, {kGothicShiftJis, vertical, "Serif JP", "Latin Sans"}},
      {false, false, true, false, {kGothicShiftJis, vertical, "Bitmap Fixed"}},
      {false, false, false, true, {kGothicShiftJis, vertical, "Serif JP"}},
      // What the "get_font" query of the var tag asks for.
      {false, true, true, true, {kGothicShiftJis, vertical}},
      {true, true, true, true, {kGothicShiftJis}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    EnumFontNames(names, c.skipVertical, c.trueTypeOnly, c.fixedPitchOnly, c.shiftJisOnly);
    EXPECT_EQ(names, c.expected) << c.skipVertical << c.trueTypeOnly << c.fixedPitchOnly << c.shiftJisOnly;
  }
}

// Latin Sans is already in the list, so only the Gothic and Serif JP names are added after Kept.
// The vertical face and the non-outline face are filtered out.
TEST_F(FontNamesTest, AppendsWithoutRepeatingNamesAlreadyListed) {
  std::vector<std::string> names = {"Latin Sans", "Kept"};
  EnumFontNames(names, true, true, false, false);
  EXPECT_EQ(names, (std::vector<std::string>{"Latin Sans", "Kept", kGothicShiftJis, "Serif JP"}));
}

// Under kind 2 the names stay UTF-8, and the Korean family, which cannot be written in Shift_JIS,
// is listed last.
TEST_F(FontNamesTest, Utf8GamesGetEveryName) {
  platform::SetGameCharsetKind(2);
  std::vector<std::string> names;
  EnumFontNames(names, true, false, false, false);
  EXPECT_EQ(names.front(), kGothicUtf8);
  EXPECT_EQ(names.back(), "\xED\x95\x9C\xEA\xB8\x80 Korean");
}

// The machine's own fonts through fontconfig: the project installs the Noto CJK
// families, so a Japanese-capable family exists.
TEST(FontNamesInstalled, ListsEachInstalledFamilyOnce) {
  std::vector<std::string> all;
  EnumFontNames(all, false, false, false, false);
  ASSERT_FALSE(all.empty());
  // A set of the names has the list's size only when no family is listed twice.
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());

  std::vector<std::string> japanese;
  EnumFontNames(japanese, false, true, false, true);
  EXPECT_NE(std::find(japanese.begin(), japanese.end(), "Noto Sans CJK JP"), japanese.end());
  // The Japanese list is no longer than the full one, and each of its names also appears in the
  // full list.
  EXPECT_LT(japanese.size(), all.size() + 1);
  for (const std::string& name : japanese) EXPECT_NE(std::find(all.begin(), all.end(), name), all.end());
  // DejaVu Sans, where it is installed, must be left out by the Japanese filter.
  if (std::find(all.begin(), all.end(), "DejaVu Sans") != all.end()) {
    EXPECT_EQ(std::find(japanese.begin(), japanese.end(), "DejaVu Sans"), japanese.end());
  }
}

}  // namespace
}  // namespace velmora
