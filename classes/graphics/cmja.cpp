/*
 * Open clears the player, checks the header and reads the frame table, then sizes two buffers to
 * the largest image and the largest alpha picture. Update turns the elapsed timer time into a
 * frame index. DecodeFrame seeks back to a frame's offset and passes its bytes to the shared CJpg.
 * frameDuration_ also serves as the playing flag: it is non-zero only after a successful open.
 */
#include "classes/graphics/cmja.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "classes/system/ctimer.h"

namespace velmora {
namespace {

constexpr uint8_t kFlagAlpha = 1;

// Reads a little-endian 32-bit number. True on failure (fewer than 4 bytes).
bool ReadNumber(CFile& file, uint32_t& value) {
  uint8_t bytes[4];
  if (file.Read(bytes, 4) != 4) return true;
  // For example, the bytes 19 00 00 00 give 25.
  value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  return false;
}

std::unique_ptr<uint8_t[]> Allocate(uint32_t size) {
  // A size of 0 yields a null buffer; ReadFrameTable counts null as a failure only for a non-zero
  // size.
  if (size == 0) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

}  // namespace

CMja::CMja() : decoder_(std::make_shared<CJpg>()) {}

CMja::~CMja() = default;

bool CMja::Open(ISurface* target, std::shared_ptr<CFile> file, bool loop) {
  target_ = target;
  file_ = std::move(file);
  loop_ = loop;
  startTime_ = 0;
  frames_.clear();
  // The state is reset before the file is checked, so a failed open leaves a stopped player with
  // no frames.
  Stop();
  if (!file_ || file_->Seek(0, SEEK_SET) != 0) return true;

  uint8_t header[4];
  uint32_t framesPerSecond = 0;
  // A frame rate of 0 is refused here, so the division below never divides by zero.
  if (file_->Read(header, 4) != 4 || std::memcmp(header, "MJA", 3) != 0 ||
      ReadNumber(*file_, framesPerSecond) || framesPerSecond == 0)
    return true;
  flags_ = header[3];
  if (ReadFrameTable()) {
    frames_.clear();
    return true;
  }
  // For example, 25 frames per second gives 40 ms per frame.
  frameDuration_ = 1000.0f / static_cast<float>(framesPerSecond);
  // A failed decode of frame 0 does not fail the open.
  DecodeFrame(0);
  return false;
}

// Offsets and sizes are checked against the file's size before the next seek, so a
// size that a damaged file makes up never reaches an allocation.
bool CMja::ReadFrameTable() {
  const int32_t fileSize = file_->GetSize();
  if (fileSize < 0) return true;
  const bool withAlpha = flags_ & kFlagAlpha;
  // Position 8 is just past the magic and flags bytes and the frame rate, which is where Open's
  // reads leave the file.
  uint32_t position = 8, largestImage = 0, largestAlpha = 0;
  const uint32_t end = static_cast<uint32_t>(fileSize);
  while (position < end) {
    CAddress frame;
    if (end - position < 4 || ReadNumber(*file_, frame.imageSize)) return true;
    position += 4;
    // The size is compared with the bytes that remain, so the uint32 sum cannot wrap. For example,
    // with end 100 and position 12, a size of 90 is refused because 90 > 88.
    if (frame.imageSize > end - position) return true;
    frame.imageOffset = position;
    position += frame.imageSize;
    if (withAlpha) {
      // The image bytes were skipped without being read, so the file has to seek to the alpha
      // picture's count.
      if (end - position < 4 || file_->Seek(static_cast<int32_t>(position), SEEK_SET) != 0 ||
          ReadNumber(*file_, frame.alphaSize))
        return true;
      position += 4;
      if (frame.alphaSize > end - position) return true;
      position += frame.alphaSize;
    }
    if (file_->Seek(static_cast<int32_t>(position), SEEK_SET) != 0) return true;
    largestImage = std::max(largestImage, frame.imageSize);
    largestAlpha = std::max(largestAlpha, frame.alphaSize);
    frames_.push_back(frame);
  }
  if (frames_.empty()) return true;
  imageBuffer_ = Allocate(largestImage);
  alphaBuffer_ = Allocate(largestAlpha);
  return (largestImage && !imageBuffer_) || (largestAlpha && !alphaBuffer_);
}

void CMja::Stop() {
  frameDuration_ = 0;
}

void CMja::Update() {
  if (frameDuration_ == 0) return;
  const uint32_t now = CTimer::GetInstance()->GetTime();
  if (startTime_ == 0) {
    startTime_ = now;
    return;
  }
  // frames_ is never empty here, because frameDuration_ is non-zero only after a frame table has
  // been read.
  const size_t last = frames_.size() - 1;
  // For example, with 40 ms frames and 130 ms elapsed, floor(3.25) gives frame 3.
  const double due = std::floor(static_cast<double>(now - startTime_) / static_cast<double>(frameDuration_));
  size_t frame;
  if (due >= static_cast<double>(last)) {
    frame = last;
    // Restarting the clock at now makes the next update due at frame 0.
    if (loop_)
      startTime_ = now;
    else
      Stop();
  } else {
    frame = static_cast<size_t>(due);
  }
  DecodeFrame(frame);
}

bool CMja::DecodeFrame(size_t index) {
  if (!file_ || index >= frames_.size()) return true;
  const CAddress& frame = frames_[index];
  if (file_->Seek(static_cast<int32_t>(frame.imageOffset), SEEK_SET) != 0 ||
      file_->Read(imageBuffer_.get(), frame.imageSize) != frame.imageSize)
    return true;
  if (!(flags_ & kFlagAlpha)) return decoder_->Decode(target_, imageBuffer_.get(), frame.imageSize);
  // The alpha picture's 4-byte count lies between the image and the alpha bytes; SEEK_CUR skips
  // over it. A frame with alpha size 0 fails.
  if (frame.alphaSize == 0 || file_->Seek(4, SEEK_CUR) != 0 ||
      file_->Read(alphaBuffer_.get(), frame.alphaSize) != frame.alphaSize)
    return true;
  return decoder_->Decode(target_, imageBuffer_.get(), frame.imageSize, alphaBuffer_.get(), frame.alphaSize);
}

}  // namespace velmora
