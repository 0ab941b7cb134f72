/*
 * Tests the Vorbis decoder against a reference decode: whole and chained streams, rewinding,
 * failure on anything else, and streams cut short. Further tests cover an intro file whose name
 * ends in _a going on with its loop part named _b. They include the admission callback that must
 * hold each setup, and the bounds on a stream's setup cost, which refuse a costly stream before
 * any decode. Files are written to a test folder and opened through it; Open returns true on
 * failure, and a failed open reads as an error.
 */
#include "classes/sound/cvorbis.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/sound/loopsibling.h"
#include "classes/sound/oggvorbissetups.h"
#include "tests/classes/sound/sound_test_folder.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

class CVorbisTest : public ::testing::Test {
 protected:
  // Writes the bytes under name and opens that file; the name matters for finding an intro's loop
  // part.
  bool OpenBytes(CVorbis& vorbis, const std::string& bytes, const std::string& name = "sound.ogg") {
    files.Write(name, bytes);
    return vorbis.Open(files.Open(name));
  }
  test::SoundFolder files;
};

TEST_F(CVorbisTest, DecodesAsVorbisfileDoes) {
  for (uint32_t channels : {1u, 2u}) {
    const std::string ogg = test::EncodeVorbis(test::Sine(30000, channels, 22050, 440.0), channels, 22050);
    // The reference decode gives 16-bit samples, two bytes per sample per channel.
    const std::string expected = test::DecodeVorbis(ogg);
    ASSERT_EQ(expected.size(), 30000u * channels * 2);
    CVorbis vorbis;
    ASSERT_FALSE(OpenBytes(vorbis, ogg));
    EXPECT_EQ(vorbis.GetChannels(), channels);
    EXPECT_EQ(vorbis.GetBitsPerSample(), 16);
    EXPECT_EQ(vorbis.GetSamplesPerSec(), 22050u);
    EXPECT_EQ(vorbis.GetSize(), expected.size());
    // The decode matches the reference, and again after Rewind.
    EXPECT_EQ(test::ReadAll(vorbis, 1000 * channels), expected);
    vorbis.Rewind();
    EXPECT_EQ(test::ReadAll(vorbis), expected);
  }
}

TEST_F(CVorbisTest, ARewindKeepsTheSetupAndTheTablesOfTheDecoder) {
  if (!test::AllocationMeter::Available()) GTEST_SKIP() << "memory is counted in sanitizer builds only";
  // A codebook at the bound: the decoder's tables for it take a megabyte and more,
  // built at the first decode of each open.
  test::SilentVorbis costly;
  costly.rate = 44100;
  costly.samples = 1;
  // A book of 2^17 entries, within the bounds as the setup test below shows, with output of a
  // single 2-byte sample.
  costly.lengthBits = 17;
  CVorbis vorbis;
  ASSERT_FALSE(OpenBytes(vorbis, test::MakeSilentVorbis(costly)));
  const std::string first = test::ReadAll(vorbis);
  ASSERT_EQ(first.size(), 2u);
  // Metered only from here: rewinds and rereads must peak under 64 KiB, so the decoder's megabyte
  // of tables is not built again.
  test::AllocationMeter meter;
  for (int round = 0; round < 3; ++round) {
    vorbis.Rewind();
    EXPECT_EQ(test::ReadAll(vorbis), first);
  }
  EXPECT_LT(meter.PeakBytes(), 64 << 10);
}

TEST_F(CVorbisTest, AnythingElseFailsToOpenAndReadsAsAnError) {
  const std::string ogg = test::EncodeVorbis(test::Sine(4000, 1, 8000, 300.0), 1, 8000);
  // Empty input, a page tag followed by junk, a cut header and Wave data all fail.
  for (const std::string& bytes : {std::string(), std::string("OggS garbage"), ogg.substr(0, 40),
                                   test::Wave(1, 8000, 16, test::Pcm16(test::Counting(100, 1)))}) {
    CVorbis vorbis;
    EXPECT_TRUE(OpenBytes(vorbis, bytes));
    uint8_t buffer[16];
    EXPECT_EQ(vorbis.Read(buffer, sizeof(buffer)), ISound::kReadError);
  }
}

TEST_F(CVorbisTest, AStreamCutShortEndsWhereItsDataEnds) {
  const std::string ogg = test::EncodeVorbis(test::Sine(200000, 2, 22050, 500.0), 2, 22050);
  CVorbis vorbis;
  // Two thirds of the file: whatever decodes is returned, ending on a whole stereo 16-bit frame of
  // 4 bytes.
  ASSERT_FALSE(OpenBytes(vorbis, ogg.substr(0, ogg.size() * 2 / 3)));
  const std::string decoded = test::ReadAll(vorbis);
  EXPECT_GT(decoded.size(), 0u);
  EXPECT_LT(decoded.size(), 200000u * 4);
  EXPECT_EQ(decoded.size() % 4, 0u);
}

TEST_F(CVorbisTest, AnIntroGoesOnWithItsLoopPartAndRewindsToIt) {
  const std::string intro = test::EncodeVorbis(test::Sine(5000, 2, 22050, 300.0), 2, 22050);
  const std::string loop = test::EncodeVorbis(test::Sine(7000, 2, 22050, 600.0), 2, 22050);
  const std::string introPcm = test::DecodeVorbis(intro);
  const std::string loopPcm = test::DecodeVorbis(loop);
  // music_b.ogg is the loop part that music_a.ogg goes on with.
  files.Write("music_b.ogg", loop);
  CVorbis vorbis;
  ASSERT_FALSE(OpenBytes(vorbis, intro, "music_a.ogg"));
  std::string buffer(introPcm.size() + 400, '\0');
  // One read crosses from the intro into the loop part.
  ASSERT_EQ(vorbis.Read(reinterpret_cast<uint8_t*>(buffer.data()), static_cast<uint32_t>(buffer.size())),
            static_cast<int32_t>(buffer.size()));
  EXPECT_EQ(buffer, introPcm + loopPcm.substr(0, 400));
  // After the crossing the size reported is the loop part's, and Rewind returns to the loop part's
  // start, not the intro's.
  EXPECT_EQ(vorbis.GetSize(), loopPcm.size());
  vorbis.Rewind();
  EXPECT_EQ(test::ReadAll(vorbis), loopPcm);
}

// The loop part that an intro goes on with asks the intro's admission for its setup,
// which it holds from then on in place of the intro's; refused, the sound ends with its
// intro.
TEST_F(CVorbisTest, AnIntrosLoopPartAsksTheSameAdmission) {
  const std::string intro = test::EncodeVorbis(test::Sine(5000, 2, 22050, 300.0), 2, 22050);
  const std::string loop = test::EncodeVorbis(test::Sine(7000, 2, 22050, 600.0), 2, 22050);
  const std::string introPcm = test::DecodeVorbis(intro);
  files.Write("music_b.ogg", loop);
  for (const bool loopAdmitted : {true, false}) {
    SCOPED_TRACE(loopAdmitted ? "admitted" : "refused");
    std::vector<std::weak_ptr<void>> held;
    CVorbis vorbis;
    // The first call admits the intro; later ones are refused when loopAdmitted is false. Each
    // admitted setup gets a hold whose lifetime the weak pointers track.
    vorbis.SetSetupAdmission([&](const VorbisSetupCost&, std::shared_ptr<void>& hold) {
      if (!held.empty() && !loopAdmitted) return false;
      hold = std::make_shared<int>(0);
      held.push_back(hold);
      return true;
    });
    ASSERT_FALSE(OpenBytes(vorbis, intro, "music_a.ogg"));
    const std::string played = test::ReadAll(vorbis);
    if (!loopAdmitted) {
      EXPECT_EQ(played, introPcm);
      ASSERT_EQ(held.size(), 1u);
      EXPECT_FALSE(held[0].expired());
      continue;
    }
    EXPECT_EQ(played, introPcm + test::DecodeVorbis(loop));
    ASSERT_EQ(held.size(), 2u);
    // The intro's hold is released once the loop part's is taken.
    EXPECT_TRUE(held[0].expired());
    EXPECT_FALSE(held[1].expired());
  }
}

TEST_F(CVorbisTest, AnIntroWithoutAPlayableLoopPartEndsCleanly) {
  const std::string intro = test::EncodeVorbis(test::Sine(3000, 1, 8000, 300.0), 1, 8000);
  // theme_b.ogg exists but holds no Vorbis stream, so reading ends after the intro and then gives
  // 0.
  files.Write("theme_b.ogg", "no vorbis here");
  CVorbis vorbis;
  ASSERT_FALSE(OpenBytes(vorbis, intro, "theme_a.ogg"));
  EXPECT_EQ(test::ReadAll(vorbis), test::DecodeVorbis(intro));
  uint8_t buffer[8];
  EXPECT_EQ(vorbis.Read(buffer, 8), 0);
}

TEST_F(CVorbisTest, ASetupPastTheBoundsIsRefusedBeforeAnyDecode) {
  // A book of 2^17 and 63 books of 2^15 pass; one book of 2^20, or two or more of 2^16 with 16
  // dimensions, are refused.
  const struct {
    uint32_t books, lengthBits;
    uint16_t dimensions;
    bool refused;
  } cases[] = {{1, 10, 1, false}, {1, 17, 1, false}, {63, 15, 1, false},
               {1, 20, 1, true},  {2, 16, 16, true}, {3, 16, 16, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.books) + " books of 2^" + std::to_string(c.lengthBits));
    const std::string ogg = test::VorbisWithBooks(c.books, c.lengthBits, c.dimensions);
    CVorbis vorbis;
    EXPECT_EQ(OpenBytes(vorbis, ogg), c.refused);
    EXPECT_EQ(vorbis.GetRefusal(), c.refused ? SoundRefusal::kTooCostly : SoundRefusal::kNone);
    // The largest book's entry count is reported whether or not the stream was refused.
    EXPECT_EQ(vorbis.GetSetupCost().largestBookEntries, 1u << c.lengthBits);
    if (c.refused) {
      uint8_t buffer[16];
      EXPECT_EQ(vorbis.Read(buffer, sizeof buffer), ISound::kReadError);
    } else {
      // A little silence.
      EXPECT_EQ(test::ReadAll(vorbis), std::string(2048, '\0'));
    }
  }
}

TEST_F(CVorbisTest, AChainedFilePlaysEveryLinkFromTheFirstAndItsLinksCountTogether) {
  std::string chain, expected;
  for (uint32_t link = 1; link <= 3; ++link) {
    // Three links with stream serials 1 to 3 and lengths of 4000 to 6000 frames.
    const std::string file =
        test::EncodeVorbis(test::Sine(3000 + 1000 * link, 2, 22050, 200.0 * link), 2, 22050);
    chain += test::WithStreamSerial(file, link);
    expected += test::DecodeVorbis(file);
  }
  CVorbis vorbis;
  ASSERT_FALSE(OpenBytes(vorbis, chain));
  EXPECT_EQ(test::ReadAll(vorbis), expected);
  vorbis.Rewind();
  EXPECT_EQ(test::ReadAll(vorbis), expected);
  VorbisSetupCost cost;
  // The cost counts the setups of every link, as ReadOggVorbisSetups finds them over the whole
  // chain: more than three times kValuesPerLink in all.
  ReadOggVorbisSetups(reinterpret_cast<const uint8_t*>(chain.data()), chain.size(), cost);
  EXPECT_EQ(vorbis.GetSetupCost().values, cost.values);
  EXPECT_GT(cost.values, 3 * VorbisSetupCost::kValuesPerLink);

  // Each link within the bounds, all of them past them.
  std::string costly;
  for (uint32_t link = 1; link <= 3; ++link)
    costly += test::WithStreamSerial(test::VorbisWithBooks(31, 15), link);
  // Three links of 31 books of 2^15, each within the bounds alone, are refused together.
  EXPECT_TRUE(OpenBytes(vorbis, costly));
  EXPECT_EQ(vorbis.GetRefusal(), SoundRefusal::kTooCostly);
}

TEST_F(CVorbisTest, ALoopPartPastTheBoundsEndsTheIntroCleanly) {
  const std::string intro = test::EncodeVorbis(test::Sine(3000, 1, 8000, 300.0), 1, 8000);
  // A loop part past the bounds is treated like a missing one.
  files.Write("theme_b.ogg", test::VorbisWithBooks(1, 20));
  CVorbis vorbis;
  ASSERT_FALSE(OpenBytes(vorbis, intro, "theme_a.ogg"));
  EXPECT_EQ(test::ReadAll(vorbis), test::DecodeVorbis(intro));
  uint8_t buffer[8];
  EXPECT_EQ(vorbis.Read(buffer, 8), 0);
}

TEST_F(CVorbisTest, OnlyAFileThatBeginsWithAnOggPageIsRead) {
  const std::string ogg = test::EncodeVorbis(test::Sine(4000, 1, 8000, 300.0), 1, 8000);
  // vorbisfile itself would look for the first page further on: in a save, say.
  for (const std::string& before : {std::string("BOWS\xE8\x03\0\0", 8), std::string("x")}) {
    CVorbis vorbis;
    // Any bytes before the first page, even a single one, make the file not playable.
    EXPECT_TRUE(OpenBytes(vorbis, before + ogg));
    EXPECT_EQ(vorbis.GetRefusal(), SoundRefusal::kNotPlayable);
  }
  CVorbis vorbis;
  ASSERT_FALSE(OpenBytes(vorbis, ogg));
  EXPECT_EQ(test::ReadAll(vorbis), test::DecodeVorbis(ogg));
}

TEST(LoopSiblingTest, NamesTheLoopPartOfAnIntro) {
  // Only a stem ending in _a with at most one extension has a loop part: _a becomes _b and the
  // extension is kept. A name without extension gets a trailing dot, and a _b name or a plain name
  // gives an empty string.
  EXPECT_EQ(LoopSiblingName("bgm\\music_a.ogg"), "bgm\\music_b.ogg");
  EXPECT_EQ(LoopSiblingName("voice_a"), "voice_b.");
  EXPECT_EQ(LoopSiblingName("x_a.tar.ogg"), "");
  EXPECT_EQ(LoopSiblingName("music_b.ogg"), "");
  EXPECT_EQ(LoopSiblingName("_a.wav"), "_b.wav");
  EXPECT_EQ(LoopSiblingName("a.wav"), "");
}

}  // namespace
}  // namespace velmora
