#include "classes/sound/soundloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "classes/sound/isound.h"

namespace velmora {
namespace {

// A sound whose passes give the bytes given, pass by pass, the last one for every later
// pass: a stream whose length changes as it is read again. Reads fail once it was
// rewound far more often than any fill may, so that a fill without bound ends.
class PassesSound : public ISound {
 public:
  static constexpr size_t kRewindsBeforeFailing = 100000;

  explicit PassesSound(std::vector<uint32_t> passes) : passes_(std::move(passes)) {}

  bool Open(std::shared_ptr<CFile>) override { return false; }
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    if (rewinds > kRewindsBeforeFailing) return kReadError;
    const uint32_t pass = passes_[std::min(rewinds, passes_.size() - 1)];
    const uint32_t n = std::min(count, pass - position_);
    std::memset(buffer, 0x40, n);
    position_ += n;
    return static_cast<int32_t>(n);
  }
  void Rewind() override {
    ++rewinds;
    position_ = 0;
  }
  uint32_t GetSamplesPerSec() override { return 22050; }
  uint16_t GetBitsPerSample() override { return 8; }
  uint16_t GetChannels() override { return 1; }
  uint32_t GetSize() override { return passes_[0]; }

  size_t rewinds = 0;

 private:
  std::vector<uint32_t> passes_;
  uint32_t position_ = 0;
};

// A loop part longer than the kept size is read from the sound at each round; when its
// later passes give less, or nothing, a fill rewinds it at most the fill over the kept
// size and twice more, and leaves the rest of the fill to silence, rather than
// rewinding for ever.
TEST(SoundLoopTest, AFillRewindsABoundedNumberOfTimesWhateverThePassesGive) {
  constexpr uint32_t kKept = 64;
  constexpr uint32_t kFill = 4096;
  constexpr size_t kMostRewinds = kFill / kKept + 2;
  const struct {
    const char* name;
    std::vector<uint32_t> passes;
    int32_t filled;
  } cases[] = {
      {"later passes give nothing", {100, 100, 0}, 200},
      {"later passes give one byte", {100, 100, 1}, 200 + static_cast<int32_t>(kMostRewinds) - 1},
      {"the loop part gives nothing at once", {100, 0}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PassesSound sound(c.passes);
    SoundLoop loop;
    loop.Reset(kKept, 1);
    std::vector<uint8_t> buffer(kFill);
    EXPECT_EQ(loop.Fill(sound, buffer.data(), kFill, nullptr), c.filled);
    EXPECT_LE(sound.rewinds, kMostRewinds);
  }
}

// A loop part that fits the kept size plays from what was kept: the fill is whole and
// the sound is rewound once, however short its part.
TEST(SoundLoopTest, AShortLoopPartIsKeptAndFillsWithoutRewinding) {
  PassesSound sound({10, 3});
  SoundLoop loop;
  loop.Reset(64, 1);
  std::vector<uint8_t> buffer(100000);
  EXPECT_EQ(loop.Fill(sound, buffer.data(), static_cast<uint32_t>(buffer.size()), nullptr), 100000);
  EXPECT_EQ(sound.rewinds, 1u);
  EXPECT_TRUE(loop.IsKept());
}

}  // namespace
}  // namespace velmora
