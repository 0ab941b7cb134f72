/*
 * Checks how the list of sound loaders picks a decoder for a name: by extension, by the file's
 * signature, and by trying the name with an extension appended. Each test writes files into a test
 * folder and calls LoadFile through the pack file factory. It then reads from two recording
 * loaders' logs which of them was offered each file. LoadFile returns true on failure and leaves
 * the refusal of the last attempt for GetLastRefusal.
 */
#include "classes/sound/csoundloaders.h"

#include <gtest/gtest.h>

#include "classes/file/cvelmorapackfilefactory.h"
#include "classes/sound/isound.h"
#include "tests/classes/sound/sound_test_folder.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

// A real loader that notes every file it is offered, by path.
template <typename Loader>
class Recording : public Loader {
 public:
  // Keeps a reference to the test's log, which must outlive the loader.
  explicit Recording(std::vector<std::string>& log) : log_(log) {}
  bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override {
    // Calls the real loader first so the entry records its outcome; the path is logged as the file
    // reports it.
    const bool failed = Loader::Load(sound, file);
    log_.push_back(std::string(failed ? "failed " : "loaded ") + file->GetPath());
    return failed;
  }

 private:
  std::vector<std::string>& log_;
};

class CSoundLoadersTest : public ::testing::Test {
 protected:
  CSoundLoadersTest() {
    // Vorbis is added before Wave.
    loaders.Add(new Recording<CVorbisLoader>(vorbisLog));
    loaders.Add(new Recording<CWaveLoader>(waveLog));
  }

  // 80 mono 16-bit frames make 160 bytes of data; the Vorbis file decodes to 2000 frames, 4000
  // bytes.
  const std::string wave = test::Wave(1, 8000, 16, test::Pcm16(test::Counting(80, 1)));
  const std::string ogg = test::EncodeVorbis(test::Sine(2000, 1, 8000, 440.0), 1, 8000);
  test::SoundFolder files;
  CVelmoraPackFileFactory factory;
  CSoundLoaders loaders{&factory};
  std::vector<std::string> vorbisLog;
  std::vector<std::string> waveLog;
  std::shared_ptr<ISound> sound;
};

TEST_F(CSoundLoadersTest, TheExtensionPicksTheLoader) {
  files.Write("se/click.wav", wave);
  ASSERT_FALSE(loaders.LoadFile(sound, "se/click.wav"));
  EXPECT_EQ(sound->GetSize(), 160u);
  EXPECT_TRUE(vorbisLog.empty());
  // The slash in the name comes back as a backslash in the file's path.
  EXPECT_EQ(waveLog, std::vector<std::string>{"loaded se\\click.wav"});
}

TEST_F(CSoundLoadersTest, ANameWithoutExtensionTriesOggBeforeWav) {
  files.Write("se/click.ogg", ogg);
  files.Write("se/click.wav", wave);
  // A name without extension resolves to the Ogg file when both exist, and the Wave loader is
  // never offered the .wav.
  ASSERT_FALSE(loaders.LoadFile(sound, "se/click"));
  EXPECT_EQ(sound->GetBitsPerSample(), 16);
  EXPECT_EQ(sound->GetSize(), 4000u);
  EXPECT_EQ(vorbisLog, std::vector<std::string>{"loaded se\\click.ogg"});
  EXPECT_TRUE(waveLog.empty());
}

TEST_F(CSoundLoadersTest, AFileOfAnotherFormatThanItsExtensionIsStillDecoded) {
  // Every attempt reads the file from its start, whatever the one before it read.
  files.Write("music.ogg", wave);
  files.Write("effect.Wav", ogg);
  // The Wave data in music.ogg still loads, as does the Ogg data in effect.Wav, whose extension
  // differs in case.
  ASSERT_FALSE(loaders.LoadFile(sound, "music.ogg"));
  EXPECT_EQ(sound->GetSize(), 160u);
  ASSERT_FALSE(loaders.LoadFile(sound, "effect.Wav"));
  EXPECT_EQ(sound->GetSize(), 4000u);
}

TEST_F(CSoundLoadersTest, AFileOfNoKnownSignatureGoesOnToTheNamesWithAnExtensionAppended) {
  files.Write("x.dat", "neither");
  files.Write("x.dat.wav", wave);
  // Neither loader is offered x.dat, and the search goes on to x.dat.wav.
  ASSERT_FALSE(loaders.LoadFile(sound, "x.dat"));
  EXPECT_TRUE(vorbisLog.empty());
  EXPECT_EQ(waveLog, (std::vector<std::string>{"loaded x.dat.wav"}));
}

TEST_F(CSoundLoadersTest, AFileIsOfferedOnlyToTheLoaderOfItsSignature) {
  // A save from elsewhere whose variable holds an Ogg file, named by a tag.
  files.Write("s1.dat", std::string("BOWS\xE8\x03\0\0", 8) + "\x01\x00\x00\x00" + ogg);
  files.Write("tune.dat", ogg);
  files.Write("click.bin", wave);
  // The leading bytes keep the file from matching either signature, so it fails and neither loader
  // is offered it.
  EXPECT_TRUE(loaders.LoadFile(sound, "s1.dat"));
  EXPECT_FALSE(sound);
  EXPECT_TRUE(vorbisLog.empty());
  EXPECT_TRUE(waveLog.empty());
  // Unknown extensions are decoded by their contents.
  ASSERT_FALSE(loaders.LoadFile(sound, "tune.dat"));
  EXPECT_EQ(sound->GetSize(), 4000u);
  ASSERT_FALSE(loaders.LoadFile(sound, "click.bin"));
  EXPECT_EQ(sound->GetSize(), 160u);
  EXPECT_EQ(vorbisLog, std::vector<std::string>{"loaded tune.dat"});
  EXPECT_EQ(waveLog, std::vector<std::string>{"loaded click.bin"});
}

TEST_F(CSoundLoadersTest, ASetupPastTheBoundsIsToldApart) {
  files.Write("costly.ogg", test::VorbisWithBooks(1, 20));
  files.Write("plain.ogg", ogg);
  EXPECT_TRUE(loaders.LoadFile(sound, "costly.ogg"));
  // A codebook of 2^20 entries is refused as too costly, not as unplayable.
  EXPECT_EQ(loaders.GetLastRefusal(), SoundRefusal::kTooCostly);
  // Also when found by the name with its extension appended.
  EXPECT_TRUE(loaders.LoadFile(sound, "costly"));
  EXPECT_EQ(loaders.GetLastRefusal(), SoundRefusal::kTooCostly);
  EXPECT_TRUE(loaders.LoadFile(sound, "missing.ogg"));
  // A missing file reads as not playable, and a success resets the refusal to none.
  EXPECT_EQ(loaders.GetLastRefusal(), SoundRefusal::kNotPlayable);
  ASSERT_FALSE(loaders.LoadFile(sound, "plain.ogg"));
  EXPECT_EQ(loaders.GetLastRefusal(), SoundRefusal::kNone);
}

TEST_F(CSoundLoadersTest, NothingToDecodeFailsWithNoSound) {
  files.Write("broken.wav", "RIFF");
  EXPECT_TRUE(loaders.LoadFile(sound, "broken.wav"));
  // A failed load leaves the shared pointer empty.
  EXPECT_FALSE(sound);
  EXPECT_TRUE(loaders.LoadFile(sound, "missing"));
  EXPECT_TRUE(loaders.LoadFile(sound, ""));
}

TEST_F(CSoundLoadersTest, ALoaderIsAddedOnce) {
  CSoundLoaders list(&factory);
  auto* loader = new CWaveLoader();
  // A second Add of the same pointer returns false, as the first did; only the null loader is
  // refused.
  EXPECT_FALSE(list.Add(loader));
  EXPECT_FALSE(list.Add(loader));
  EXPECT_TRUE(list.Add(nullptr));
  files.Write("a.wav", wave);
  std::vector<std::string> none;
  // The list still loads through its one loader.
  ASSERT_FALSE(list.LoadFile(sound, "a.wav"));
}

}  // namespace
}  // namespace velmora
