/*
 * Wraps each sound a player reads so that its reads and rewinds reach one shared LoopedFills.
 * BeginCall and EndCall bracket a player's call, and only the outermost call counts. When asked,
 * the first short read in a looped call posts a close request. At the end of the call the request
 * is discarded, and any reads or rewinds after it, or counts over the limits, become a finding.
 * The first finding is kept until Clear.
 */
#include "tests/fuzz/looped_fills.h"

#include <string>
#include <utility>

#include "platform/window/window_system.h"

namespace velmora::fuzz {
namespace {

class WatchedSound : public ISound {
 public:
  // The wrapper holds the counter by shared pointer, so the counter lives as long as any sound the
  // player still has.
  WatchedSound(std::shared_ptr<ISound> sound, std::shared_ptr<LoopedFills> fills)
      : sound_(std::move(sound)), fills_(std::move(fills)) {}

  bool Open(std::shared_ptr<CFile> stream) override { return sound_->Open(std::move(stream)); }
  int32_t Read(uint8_t* buffer, uint32_t count) override {
    const int32_t got = sound_->Read(buffer, count);
    fills_->Read(got, count);
    return got;
  }
  void Rewind() override {
    fills_->Rewound();
    sound_->Rewind();
  }
  uint32_t GetSamplesPerSec() override { return sound_->GetSamplesPerSec(); }
  uint16_t GetBitsPerSample() override { return sound_->GetBitsPerSample(); }
  uint16_t GetChannels() override { return sound_->GetChannels(); }
  uint32_t GetSize() override { return sound_->GetSize(); }

 private:
  std::shared_ptr<ISound> sound_;
  std::shared_ptr<LoopedFills> fills_;
};

}  // namespace

std::shared_ptr<ISound> LoopedFills::Watch(std::shared_ptr<ISound> sound) {
  if (!sound) return sound;
  // shared_from_this needs this LoopedFills to be owned by a shared_ptr already.
  return std::make_shared<WatchedSound>(std::move(sound), shared_from_this());
}

void LoopedFills::BeginCall(bool looped) {
  // Only the outermost call, where calls_ goes from 0 to 1, resets the counts; a nested call's
  // reads add to them.
  if (calls_++ != 0) return;
  inLoopedCall_ = looped;
  askedInThisCall_ = false;
  reads_ = rewinds_ = afterTheEnd_ = 0;
}

void LoopedFills::EndCall() {
  // A call that was not looped is never judged, though calls_ still drops.
  if (--calls_ != 0 || !inLoopedCall_) return;
  inLoopedCall_ = false;
  if (askedInThisCall_) {
    // The program goes on: the request was the watch's.
    platform::DiscardPendingMessages();
    if (afterTheEnd_ != 0)
      Find("a looped sound played on after the program was asked to end", afterTheEnd_, 0);
  }
  if (rewinds_ > kMostRewindsInAFill) Find("rewinds", rewinds_, kMostRewindsInAFill);
  if (reads_ > kMostReadsInAFill) Find("reads", reads_, kMostReadsInAFill);
}

void LoopedFills::Read(int32_t got, uint32_t asked) {
  if (!inLoopedCall_) return;
  ++reads_;
  if (askedInThisCall_) ++afterTheEnd_;
  // A read short of what was asked met the end of a pass: the fill rewinds next, unless
  // the program is to end.
  if (askToEnd_ && !askedInThisCall_ && got >= 0 && static_cast<uint32_t>(got) < asked) {
    askedInThisCall_ = true;
    platform::PostWindowMessage(nullptr, platform::WM_CLOSE, 0, 0);
  }
}

void LoopedFills::Rewound() {
  if (!inLoopedCall_) return;
  ++rewinds_;
  if (askedInThisCall_) ++afterTheEnd_;
}

void LoopedFills::Find(const char* what, uint32_t done, uint32_t allowed) {
  // Only the first finding is kept; later breaks are dropped.
  if (!finding_.empty()) return;
  // An allowed of 0 marks the after-the-request case, where done sums reads and rewinds.
  if (allowed == 0) {
    finding_ = Found(what, std::to_string(done) + " reads and rewinds in the fill after the request");
    return;
  }
  finding_ =
      Found("a looped sound was read again and again in one fill",
            std::to_string(done) + " " + what + " in one fill (at most " + std::to_string(allowed) + ")");
}

}  // namespace velmora::fuzz
