/*
 * Tests the sound manager, which hands out numbered handles for sounds loaded through the loaders
 * and played by players from a factory. Most tests use fake players that only record what they are
 * told: a test sets endNow and calls the manager's Update to end a sound and run its finish
 * handler. The checks cover how volume layers, the master volume and mute combine into a player's
 * volume, how handles are numbered and freed, and that finish handlers may call back into the
 * manager. The last test plays a Wave file through the real player on the clock-driven output.
 */
#include "classes/sound/csoundmanager.h"

#include <gtest/gtest.h>

#include "classes/file/cvelmorapackfilefactory.h"
#include "classes/sound/cdxsound.h"
#include "classes/sound/csoundloaders.h"
#include "platform/clock/clock.h"
#include "tests/classes/sound/sound_test_folder.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

// A player that only notes what it is told; the test ends its sound.
class FakePlayer : public ISoundPlayer {
 public:
  // Opening always succeeds; state is 0 when stopped, 1 when playing once and 2 when looping.
  bool Open(std::shared_ptr<ISound>, bool) override { return false; }
  void Close() override { state = 0; }
  // Ends only when the test asked for it. The handler is copied before the call, so one that
  // closes this player or replaces its handler still runs to its end.
  void Update() override {
    if (!endNow) return;
    endNow = false;
    state = 0;
    FinishHandler copy = handler;
    if (copy) copy();
  }
  bool Play(bool loop) override {
    state = loop ? 2 : 1;
    return false;
  }
  void Stop() override { state = 0; }
  int32_t GetState() override { return state; }
  int32_t GetVolume() override { return volume; }
  FinishHandler GetFinishHandler() override { return handler; }
  void SetVolume(int32_t v) override { volume = v; }
  void SetFinishHandler(FinishHandler h) override { handler = std::move(h); }
  void ClearFinishHandler() override { handler = nullptr; }

  int32_t state = 0;
  // -1 until the manager sets a volume.
  int32_t volume = -1;
  bool endNow = false;
  FinishHandler handler;
};

class FakePlayers : public ISoundPlayerFactory {
 public:
  // Keeps every player made, in order, so Player(i) belongs to the i-th sound opened.
  std::shared_ptr<ISoundPlayer> Create() override {
    auto player = std::make_shared<FakePlayer>();
    made.push_back(player);
    return player;
  }
  std::vector<std::shared_ptr<FakePlayer>> made;
};

class CSoundManagerTest : public ::testing::Test {
 protected:
  CSoundManagerTest() {
    files.Write("a.wav", test::Wave(1, 8000, 16, test::Pcm16(test::Counting(800, 1))));
    loaders.Add(new CWaveLoader());
  }
  FakePlayer& Player(size_t index) { return *players.made.at(index); }

  test::SoundFolder files;
  CVelmoraPackFileFactory factory;
  CSoundLoaders loaders{&factory};
  FakePlayers players;
  // Declared after the loaders and players it points to, so they are built before it and destroyed
  // after it.
  CSoundManager manager{&players, &loaders};
};

TEST_F(CSoundManagerTest, LayersMultiplyAndTheMasterScalesThem) {
  struct Case {
    std::map<int32_t, int32_t> layers;
    int32_t master;
    int32_t expected;
  };
  // Layers multiply as thousandths and the master scales the product: 500 * 500 / 1000 = 250,
  // times 800 / 1000 gives 200, and 999 * 999 / 1000 gives 998. With no layers the master alone
  // applies, and a zero layer silences the sound.
  const Case cases[] = {
      {{{0, 500}, {1, 500}}, 800, 200}, {{{0, 999}, {1, 999}}, 1000, 998}, {{}, 700, 700},
      {{{1, 250}}, 1000, 250},          {{{0, 0}, {1, 1000}}, 1000, 0},    {{{0, 1000}, {5, 500}}, 500, 250},
  };
  for (const Case& c : cases) {
    const uint32_t handle = manager.Open("a.wav", true);
    ASSERT_NE(handle, 0u);
    manager.SetMasterVolume(c.master);
    for (const auto& [layer, volume] : c.layers) manager.SetVolumeLayer(handle, layer, volume);
    ASSERT_FALSE(manager.Play(handle, true));
    // The last player made is the one for this case's handle.
    EXPECT_EQ(players.made.back()->volume, c.expected);
    manager.Close(handle);
  }
}

TEST_F(CSoundManagerTest, LayersNeverSetReadAsFullAndAbsentHandlesAreHarmless) {
  const uint32_t handle = manager.Open("a.wav", true);
  // A layer never set reads as 1000, and so does the sound's volume.
  EXPECT_EQ(manager.GetVolumeLayer(handle, 3), 1000);
  EXPECT_EQ(manager.GetVolume(handle), 1000);
  manager.SetVolume(handle, 300);
  EXPECT_EQ(manager.GetVolume(handle), 300);
  // For handle 0 and a handle never issued, the getters give -1 or 0, Play fails, and the setters
  // and Close do nothing.
  for (uint32_t absent : {0u, handle + 1}) {
    EXPECT_EQ(manager.GetVolumeLayer(absent, 0), -1);
    EXPECT_EQ(manager.GetState(absent), 0);
    EXPECT_TRUE(manager.Play(absent, false));
    manager.SetVolume(absent, 5);
    manager.SetFinishHandler(absent, [] {});
    manager.ClearFinishHandler(absent);
    manager.Close(absent);
  }
}

TEST_F(CSoundManagerTest, HandlesCountUpAndStoppedSoundsGoAtTheNextOpen) {
  const uint32_t first = manager.Open("a.wav", true);
  const uint32_t second = manager.Open("a.wav", true);
  EXPECT_EQ(first, 1u);
  // The first was never started (stopped): the second open forgot it.
  EXPECT_EQ(second, 2u);
  // -1 is what the getter reports for a handle no longer held.
  EXPECT_EQ(manager.GetVolume(first), -1);
  ASSERT_FALSE(manager.Play(second, false));
  EXPECT_EQ(manager.GetState(second), 1);
  // A failed open uses no handle; the playing sound stays.
  EXPECT_EQ(manager.Open("missing.wav", true), 0u);
  // The fake's next Update ends the second sound.
  Player(1).endNow = true;
  manager.Update();
  EXPECT_EQ(manager.GetState(second), 0);
  EXPECT_EQ(manager.GetVolume(second), 1000);  // still there until the next open
  // The next handle is 3, so handles are not reused, and this open drops the stopped second sound.
  EXPECT_EQ(manager.Open("a.wav", true), 3u);
  EXPECT_EQ(manager.GetVolume(second), -1);
}

TEST_F(CSoundManagerTest, MuteSilencesEverythingAndUnmuteAppliesWhatChangedMeanwhile) {
  const uint32_t handle = manager.Open("a.wav", true);
  manager.SetVolume(handle, 600);
  ASSERT_FALSE(manager.Play(handle, true));
  manager.SetMute(true);
  // Mute sets the player to 0 while keeping the volumes.
  EXPECT_EQ(Player(0).volume, 0);
  manager.SetVolumeLayer(handle, 1, 500);
  manager.SetMasterVolume(500);
  EXPECT_EQ(Player(0).volume, 0);
  EXPECT_EQ(manager.GetMasterVolume(), 500);
  manager.SetMute(false);
  // On unmute, 600 * 500 / 1000 = 300 from the two layers, times the master's 500 / 1000, gives
  // 150.
  EXPECT_EQ(Player(0).volume, 150);
}

TEST_F(CSoundManagerTest, EndHandlersMayOpenAndCloseSoundsOfTheSameManager) {
  const uint32_t first = manager.Open("a.wav", true);
  manager.Play(first, false);
  const uint32_t second = manager.Open("a.wav", true);
  manager.Play(second, false);
  uint32_t opened = 0;
  int calls = 0;
  // The first one's handler closes itself and the other one and opens a new sound.
  manager.SetFinishHandler(first, [&] {
    ++calls;
    manager.Close(first);
    manager.Close(second);
    opened = manager.Open("a.wav", true);
    manager.Play(opened, true);
  });
  // Both sounds end on the first Update. The handler runs during it and closes the second, whose
  // end then runs nothing; the second Update shows the handler does not run again.
  Player(0).endNow = true;
  Player(1).endNow = true;
  manager.Update();
  manager.Update();
  EXPECT_EQ(calls, 1);
  // The sound opened from inside the handler is looping.
  EXPECT_EQ(manager.GetState(opened), 2);
  EXPECT_EQ(manager.GetState(first), 0);
}

// A handler that says whose it is, as the engine's bound blocks do.
struct SoundEndOwner {
  int owner;
  void operator()() const {}
};
// std::function::target returns null unless the handler holds a SoundEndOwner, so other callables
// never match.
bool OfSoundEndOwner(const ISoundPlayer::FinishHandler& handler, int owner) {
  const SoundEndOwner* found = handler.target<SoundEndOwner>();
  return found && found->owner == owner;
}

TEST_F(CSoundManagerTest, TheEndHandlersADropChoosesGoAndTheOthersStay) {
  const uint32_t first = manager.Open("a.wav", true);
  ASSERT_FALSE(manager.Play(first, false));
  const uint32_t second = manager.Open("a.wav", true);
  ASSERT_FALSE(manager.Play(second, false));
  // The third player has no handler and must stay without one.
  manager.Open("a.wav", true);  // no handler
  manager.SetFinishHandler(first, SoundEndOwner{1});
  manager.SetFinishHandler(second, SoundEndOwner{2});
  // Drops only the handlers owned by 1; the sound itself keeps playing.
  manager.DropFinishHandlersIf([](const ISoundPlayer::FinishHandler& h) { return OfSoundEndOwner(h, 1); });
  EXPECT_FALSE(Player(0).handler);
  EXPECT_TRUE(OfSoundEndOwner(Player(1).handler, 2));
  EXPECT_FALSE(Player(2).handler);
  EXPECT_EQ(manager.GetState(first), 1);
}

// The real player on the clock-driven output: an effect played once ends by itself and
// its handler runs once, at the frame after its last sample.
TEST(CSoundManagerPlayTest, AnEffectPlayedOnceEndsAndCallsItsHandlerOnce) {
  platform::ScopedFakeClock clock;
  platform::ForceAudioClock(true);
  test::SoundFolder files;
  // 4410 frames at 44100 Hz, 100 ms.
  files.Write("ping.wav", test::Wave(2, 44100, 16, test::Pcm16(test::Sine(4410, 2, 44100, 880.0))));
  CVelmoraPackFileFactory factory;
  CSoundLoaders loaders(&factory);
  loaders.Add(new CWaveLoader());
  CDxSoundFactory players;
  CSoundManager manager(&players, &loaders);
  // Named without extension, it is found as ping.wav.
  const uint32_t handle = manager.Open("ping", true);
  ASSERT_NE(handle, 0u);
  int finished = 0;
  manager.SetFinishHandler(handle, [&] { ++finished; });
  ASSERT_FALSE(manager.Play(handle, false));
  // Six 16 ms frames reach 96 ms, short of the sound's 100 ms; the seventh, at 112 ms, ends it.
  for (int frame = 0; frame < 6; ++frame) {
    clock.Advance(16);
    manager.Update();
  }
  EXPECT_EQ(finished, 0);
  clock.Advance(16);
  manager.Update();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(manager.GetState(handle), 0);
  // Further updates without time passing do not call the handler again.
  for (int frame = 0; frame < 10; ++frame) manager.Update();
  EXPECT_EQ(finished, 1);
  platform::ForceAudioClock(false);
}

}  // namespace
}  // namespace velmora
