/*
 * Checks that CWave opens RIFF WAVE files and reads back their PCM bytes exactly. Each test builds
 * the file bytes with the sound fixtures, writes them into the fixture's temporary folder and
 * opens them through OpenBytes, where true means failure. The cases cover mono and stereo 8- and
 * 16-bit data, chunks in other orders, rejected headers, a data chunk longer than the file and
 * short final reads. They also cover an intro such as music_a.wav that goes on into its
 * music_b.wav loop part.
 */
#include "classes/sound/cwave.h"

#include <gtest/gtest.h>

#include "tests/classes/sound/sound_test_folder.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using test::Chunk;
using test::FormatBody;
using test::Riff;

class CWaveTest : public ::testing::Test {
 protected:
  // Writes the bytes as a file and opens a source on it; true on failure.
  bool OpenBytes(CWave& wave, const std::string& bytes, const std::string& name = "sound.wav") {
    files.Write(name, bytes);
    return wave.Open(files.Open(name));
  }
  // Each test gets its own folder, which is the current folder while the test runs, so the same
  // file names can be used in every test.
  test::SoundFolder files;
};

TEST_F(CWaveTest, DecodesEveryFormatBitExactly) {
  // 8-bit WAVE samples are unsigned, so these bytes include the low end, the middle (0x80) and the
  // top. Mono reads them as six frames and stereo as three.
  const std::string pcm8 = "\x00\x80\xFF\x10\x20\x30";
  const std::string pcm16 = test::Pcm16(test::Counting(300, 2));
  struct Case {
    uint16_t channels;
    uint16_t bits;
    // This refers to pcm8 or pcm16 above, and both outlive the loop.
    const std::string& pcm;
  };
  for (const Case& c : {Case{1, 8, pcm8}, Case{2, 8, pcm8}, Case{1, 16, pcm16}, Case{2, 16, pcm16}}) {
    CWave wave;
    ASSERT_FALSE(OpenBytes(wave, test::Wave(c.channels, 22050, c.bits, c.pcm)))
        << c.channels << " " << c.bits;
    EXPECT_EQ(wave.GetChannels(), c.channels);
    EXPECT_EQ(wave.GetBitsPerSample(), c.bits);
    EXPECT_EQ(wave.GetSamplesPerSec(), 22050u);
    EXPECT_EQ(wave.GetSize(), c.pcm.size());
    // Reading in pieces of seven frames (28 bytes for stereo 16-bit) must give the same bytes as
    // one large read. Rewind must then go back to the first sample so that a second full read
    // matches.
    EXPECT_EQ(test::ReadAll(wave, 7 * c.channels * c.bits / 8), c.pcm);
    wave.Rewind();
    EXPECT_EQ(test::ReadAll(wave), c.pcm);
  }
}

// The fmt chunk may come after an unrelated LIST chunk. A fmt chunk with four extra bytes after
// its fields must be skipped over to find data that lies past a fact chunk.
TEST_F(CWaveTest, ChunksInAnyOrderAndLongFormatChunksOpen) {
  const std::string pcm = test::Pcm16(test::Counting(50, 1));
  const std::string format = Chunk("fmt ", FormatBody(1, 1, 8000, 16));
  const std::string list = Chunk("LIST", "INFOISFT\x04\0\0\0abc\0");
  const std::string longFormat = Chunk("fmt ", FormatBody(1, 1, 8000, 16) + std::string("\x02\0xy", 4));
  for (const std::string& file :
       {Riff({list, format, Chunk("data", pcm)}), Riff({format, list, Chunk("data", pcm)}),
        Riff({longFormat, Chunk("fact", "1234"), Chunk("data", pcm)})}) {
    CWave wave;
    ASSERT_FALSE(OpenBytes(wave, file));
    EXPECT_EQ(test::ReadAll(wave), pcm);
  }
}

TEST_F(CWaveTest, FilesThatAreNoPlayableWaveFailToOpen) {
  const std::string pcm = test::Pcm16(test::Counting(50, 2));
  const std::string data = Chunk("data", pcm);
  const std::string good = Riff({Chunk("fmt ", FormatBody(1, 2, 8000, 16)), data});
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"three channels", Riff({Chunk("fmt ", FormatBody(1, 3, 8000, 16)), data})},
      {"compressed", Riff({Chunk("fmt ", FormatBody(3, 2, 8000, 16)), data})},
      {"wrong block align", Riff({Chunk("fmt ", FormatBody(1, 2, 8000, 16, -1, 2)), data})},
      {"wrong byte rate", Riff({Chunk("fmt ", FormatBody(1, 2, 8000, 16, 1234)), data})},
      {"no data chunk", Riff({Chunk("fmt ", FormatBody(1, 2, 8000, 16))})},
      {"no format chunk", Riff({data})},
      {"data before format", Riff({data, Chunk("fmt ", FormatBody(1, 2, 8000, 16))})},
      {"not RIFF", "RIFX" + good.substr(4)},
      {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
      {"cut in the header", good.substr(0, 30)},
      {"format chunk shorter than its fields",
       Riff({Chunk("fmt ", FormatBody(1, 2, 8000, 16).substr(0, 12)), data})},
      {"chunk reaching past the end",
       Riff({Chunk("LIST", 0x7FFFFFF0, "x"), Chunk("fmt ", FormatBody(1, 2, 8000, 16))})},
      {"format size past the end", Riff({Chunk("fmt ", 0xFFFFFFF0, FormatBody(1, 2, 8000, 16)), data})},
      {"four-bit samples", Riff({Chunk("fmt ", FormatBody(1, 2, 8000, 4, 0, 0)), data})},
      // 2 * 2^31 * 2 bytes a second wraps to 0 in 32 bits.
      {"byte rate past 32 bits", Riff({Chunk("fmt ", FormatBody(1, 2, 0x80000000u, 16, 0)), data})},
      {"empty file", ""},
  };
  // Each broken file must make Open report failure and must then give no bytes at all.
  for (const auto& [what, bytes] : cases) {
    CWave wave;
    EXPECT_TRUE(OpenBytes(wave, bytes)) << what;
    uint8_t buffer[16];
    EXPECT_EQ(wave.Read(buffer, sizeof(buffer)), 0) << what;
  }
  // The unchanged file opens, which shows that each failure above comes only from its one change.
  CWave wave;
  EXPECT_FALSE(OpenBytes(wave, good));
}

// The data chunk claims 0x40000000 bytes, but only the PCM and one extra byte follow. Stereo
// 16-bit frames are 4 bytes, so the lone byte is not a whole frame and is dropped.
TEST_F(CWaveTest, ADataChunkLongerThanTheFileIsCutToWholeFramesThatAreThere) {
  const std::string pcm = test::Pcm16(test::Counting(100, 2));
  CWave wave;
  ASSERT_FALSE(OpenBytes(
      wave, Riff({Chunk("fmt ", FormatBody(1, 2, 8000, 16)), Chunk("data", 0x40000000, pcm + "\x01")})));
  EXPECT_EQ(wave.GetSize(), pcm.size());
  EXPECT_EQ(test::ReadAll(wave), pcm);
}

// Ten mono 16-bit samples make 20 bytes, so the reads return 12, then the remaining 8, then 0 at
// the end.
TEST_F(CWaveTest, AReadAskingForMoreThanRemainsGetsTheRestThenNothing) {
  const std::string pcm = test::Pcm16(test::Counting(10, 1));
  CWave wave;
  ASSERT_FALSE(OpenBytes(wave, test::Wave(1, 8000, 16, pcm)));
  uint8_t buffer[64];
  EXPECT_EQ(wave.Read(buffer, 12), 12);
  EXPECT_EQ(wave.Read(buffer, 64), 8);
  EXPECT_EQ(wave.Read(buffer, 64), 0);
}

// Opening music_a.wav picks up music_b.wav as its loop part. After 16 of the 20 intro bytes, one
// read returns the last 4 intro bytes and then the 12 loop bytes. From that point GetSize and
// Rewind refer to the loop part.
TEST_F(CWaveTest, AnIntroGoesOnWithItsLoopPartWithinOneReadAndRewindsToIt) {
  const std::string intro = test::Pcm16(test::Counting(10, 1));
  const std::string loop = test::Pcm16(test::Counting(6, 1, 5000));
  files.Write("music_b.wav", test::Wave(1, 8000, 16, loop));
  CWave wave;
  ASSERT_FALSE(OpenBytes(wave, test::Wave(1, 8000, 16, intro), "music_a.wav"));
  uint8_t buffer[64];
  EXPECT_EQ(wave.Read(buffer, 16), 16);
  ASSERT_EQ(wave.Read(buffer, 64), 4 + 12);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 16), intro.substr(16) + loop);
  EXPECT_EQ(wave.GetSize(), loop.size());
  wave.Rewind();
  EXPECT_EQ(test::ReadAll(wave), loop);
}

// The intro must play to its end and then read 0 in two cases: when no theme_b.wav exists, and
// when it exists but is no wave file.
TEST_F(CWaveTest, AnIntroWithoutAPlayableLoopPartEndsCleanly) {
  const std::string intro = test::Pcm16(test::Counting(10, 1));
  for (bool siblingExists : {false, true}) {
    if (siblingExists) files.Write("theme_b.wav", "not a wave file at all");
    CWave wave;
    ASSERT_FALSE(OpenBytes(wave, test::Wave(1, 8000, 16, intro), "theme_a.wav"));
    EXPECT_EQ(test::ReadAll(wave), intro);
    uint8_t buffer[8];
    EXPECT_EQ(wave.Read(buffer, 8), 0);
    // The intro itself is still there to play again.
    wave.Rewind();
    EXPECT_EQ(test::ReadAll(wave), intro);
  }
}

}  // namespace
}  // namespace velmora
