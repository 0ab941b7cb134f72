// An Ogg Vorbis source: the whole file copied into memory and decoded with vorbisfile
// as the player asks, to 16-bit signed little-endian samples.
//
// The decoder reads the copy through callbacks that never leave it. A damaged stream
// fails the open, or ends the data where it can no longer be decoded; a hole in the
// data is passed over.
//
// Only a file that begins with an Ogg page is read (vorbisfile would look further for
// the first page, and find one in anything that holds an Ogg file), and only when the
// setups of all the Vorbis streams in it stay within the bounds of vorbissetupcost.h
// together: one that passes them is refused before vorbisfile sees it.
//
// A rewind seeks the decoder back to the start of the file: the setups it read at the
// open, and the tables it built for them, are not made again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "classes/sound/isound.h"
#include "classes/sound/isoundloader.h"
#include "classes/sound/vorbissetupcost.h"

namespace velmora {

class CVorbis : public ISound {
 public:
  // Asked with the cost of the file's setups before the decoder opens: false refuses
  // the file (kPastBudget). What it leaves in `held` lives as long as the decoder, so
  // that a budget gets the setup's room back when the decoder goes.
  using SetupAdmission = std::function<bool(const VorbisSetupCost& cost, std::shared_ptr<void>& held)>;

  CVorbis();
  ~CVorbis() override;
  CVorbis(CVorbis&&) noexcept;
  CVorbis& operator=(CVorbis&&) noexcept;

  bool Open(std::shared_ptr<CFile> stream) override;
  // Why the last Open failed: kTooCostly for a setup that passes the bounds.
  SoundRefusal GetRefusal() const { return refusal_; }
  // Set before Open; none admits every setup within the bounds.
  void SetSetupAdmission(SetupAdmission admission) { admission_ = std::move(admission); }
  // The loop part that it goes on with asks the same admission for its setup
  // (loopsibling.h).
  void PrepareLoopPart(CVorbis& loop) const { loop.SetSetupAdmission(admission_); }
  // The setup cost of the whole file of the last Open, as the bounds count it (for one
  // refused as too costly, up to what passed them).
  const VorbisSetupCost& GetSetupCost() const { return setupCost_; }
  int32_t Read(uint8_t* buffer, uint32_t count) override;
  void Rewind() override;
  uint32_t GetSamplesPerSec() override { return samplesPerSec_; }
  uint16_t GetBitsPerSample() override { return 16; }
  uint16_t GetChannels() override { return channels_; }
  uint32_t GetSize() override { return totalBytes_; }
  // The copy of its file.
  uint64_t GetHeldBytes() override;

  // The memory copy of the file with the decoder open on it.
  struct Decoder;

 private:
  std::shared_ptr<CFile> stream_;
  std::unique_ptr<Decoder> decoder_;
  // Set when the data can no longer be decoded: reads fail until a rewind.
  bool damaged_ = false;
  SoundRefusal refusal_ = SoundRefusal::kNone;
  SetupAdmission admission_;
  std::shared_ptr<void> heldSetup_;
  VorbisSetupCost setupCost_;
  uint32_t samplesPerSec_ = 0;
  uint16_t channels_ = 0;
  uint32_t totalBytes_ = 0;
};

}  // namespace velmora
