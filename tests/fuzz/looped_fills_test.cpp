// The slot-save watch's look at looped fills: the engine's player passes it, with the
// window closed while it fills or not; a player that plays on after the request, and a
// fill that reads a short sound round after round, are found.
#include "tests/fuzz/looped_fills.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/sound/cdxsound.h"
#include "platform/window/window_system.h"
#include "tests/classes/sound/fake_sound.h"
#include "tests/classes/sound/player_fixture.h"
#include "tests/support/sound_fixtures.h"

namespace velmora::fuzz {
namespace {

bool StartsWith(const std::string& text, const std::string& head) {
  return text.rfind(head, 0) == 0;
}

class LoopedFillsTest : public test::PlayerFixture {
 protected:
  ~LoopedFillsTest() override { platform::DiscardPendingMessages(); }

  // A sound of `frames` frames of 16-bit stereo at 44.1 kHz: far shorter than the
  // player's half of a second, or longer.
  static std::shared_ptr<test::FakeSound> Sound(uint32_t frames) {
    return std::make_shared<test::FakeSound>(test::Pcm16(test::Counting(frames, 2)), 44100, 16, 2);
  }

  // Plays `sound` looped on `player` for three seconds of frames, each call watched.
  void PlayLooped(CDxSound& on, const std::shared_ptr<ISound>& sound) {
    ASSERT_FALSE(on.Open(fills->Watch(sound), false));
    fills->BeginCall(true);
    ASSERT_FALSE(on.Play(true));
    fills->EndCall();
    for (int frame = 0; frame < 3000 / 16; ++frame) {
      clock.Advance(16);
      fills->BeginCall(on.GetState() == ISoundPlayer::PLAYING_LOOPED);
      on.Update();
      fills->EndCall();
    }
  }

  std::shared_ptr<LoopedFills> fills = std::make_shared<LoopedFills>();
};

TEST_F(LoopedFillsTest, TheEnginesPlayerKeepsWithinAFillAndGivesWayToTheEnd) {
  const struct {
    const char* what;
    uint32_t frames;
    bool askToEnd;
  } cases[] = {
      {"a loop of one frame", 1, false},
      {"a loop of a tenth of a half", 4410, false},
      {"a loop of most of a half", 30000, false},
      {"a loop of a half and a half", 66150, false},
      {"a loop of one frame, the window closed", 1, true},
      {"a loop of most of a half, the window closed", 30000, true},
      {"a loop of a half and a half, the window closed", 66150, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fills = std::make_shared<LoopedFills>();
    fills->AskToEnd(c.askToEnd);
    CDxSound ending([] { return platform::IsCloseRequestPending(); });
    PlayLooped(ending, Sound(c.frames));
    EXPECT_EQ(fills->finding(), "");
    // The request was the watch's: the program goes on.
    EXPECT_FALSE(platform::IsCloseRequestPending());
    ending.Close();
  }
}

// A player without a stop check plays the next round after the window closed.
TEST_F(LoopedFillsTest, AFillThatPlaysOnAfterTheRequestToEndIsFound) {
  fills->AskToEnd(true);
  CDxSound deaf;
  PlayLooped(deaf, Sound(30000));
  EXPECT_TRUE(StartsWith(fills->finding(), "a looped sound played on after the program was asked to end: "))
      << fills->finding();
  EXPECT_FALSE(platform::IsCloseRequestPending());
}

// A fill that reads a short sound again after each of its ends, as one without the kept
// loop part would: a second of a frame-long sound is 44,100 rounds.
TEST_F(LoopedFillsTest, AFillThatReadsAShortSoundRoundAfterRoundIsFound) {
  const std::shared_ptr<ISound> sound = fills->Watch(Sound(1));
  std::vector<uint8_t> half(44100 * 4);
  fills->BeginCall(true);
  sound->Rewind();
  for (size_t filled = 0; filled < half.size();) {
    filled +=
        static_cast<size_t>(sound->Read(half.data() + filled, static_cast<uint32_t>(half.size() - filled)));
    if (filled < half.size()) sound->Rewind();
  }
  fills->EndCall();
  EXPECT_EQ(fills->finding(),
            "a looped sound was read again and again in one fill: 44100 rewinds in one fill (at most 2)");
}

}  // namespace
}  // namespace velmora::fuzz
