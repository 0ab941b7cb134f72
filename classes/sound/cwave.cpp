#include "classes/sound/cwave.h"

#include <algorithm>
#include <cstring>

#include "classes/file/cfile.h"
#include "classes/sound/loopsibling.h"

namespace velmora {
namespace {

constexpr uint16_t kFormatPcm = 1;

class HeaderReader {
 public:
  explicit HeaderReader(CFile& file) : file_(file), size_(file.GetSize()) {}

  bool Bytes(void* into, uint32_t count) { return file_.Read(into, count) != count; }
  bool U16(uint16_t& value) {
    uint8_t bytes[2];
    if (Bytes(bytes, 2)) return true;
    value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return false;
  }
  bool U32(uint32_t& value) {
    uint8_t bytes[4];
    if (Bytes(bytes, 4)) return true;
    value =
        uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
    return false;
  }
  // Bytes left in the file after the current position.
  int64_t Left() {
    const int32_t position = file_.Tell();
    return position < 0 || size_ < 0 ? -1 : int64_t{size_} - position;
  }
  // Finds the chunk `id` from the current position, skipping others; true when the
  // file ends first or a chunk claims more bytes than the file has. `size` is the
  // chunk's claimed size.
  bool FindChunk(const char* id, uint32_t& size) {
    for (;;) {
      char name[4];
      if (Bytes(name, 4) || U32(size)) return true;
      if (std::memcmp(name, id, 4) == 0) return false;
      if (int64_t{size} > Left() || file_.Seek(static_cast<int32_t>(size), 1) != 0) return true;
    }
  }

 private:
  CFile& file_;
  const int32_t size_;
};

}  // namespace

bool CWave::Open(std::shared_ptr<CFile> stream) {
  opened_ = false;
  if (!stream || stream->Seek(0, 0) != 0) return true;
  HeaderReader header(*stream);
  char magic[4];
  if (header.Bytes(magic, 4) || std::memcmp(magic, "RIFF", 4) != 0) return true;
  if (stream->Seek(4, 1) != 0) return true;
  if (header.Bytes(magic, 4) || std::memcmp(magic, "WAVE", 4) != 0) return true;

  uint32_t formatSize = 0;
  if (header.FindChunk("fmt ", formatSize) || formatSize < 16 || int64_t{formatSize} > header.Left())
    return true;
  const int32_t formatEnd = stream->Tell() + static_cast<int32_t>(formatSize);
  uint16_t formatTag, channels, blockAlign, bitsPerSample;
  uint32_t samplesPerSec, bytesPerSec;
  if (header.U16(formatTag) || header.U16(channels) || header.U32(samplesPerSec) || header.U32(bytesPerSec) ||
      header.U16(blockAlign) || header.U16(bitsPerSample))
    return true;
  if (formatTag != kFormatPcm || (channels != 1 && channels != 2)) return true;
  const uint32_t bytesPerSample = bitsPerSample / 8;
  if (uint64_t{channels} * samplesPerSec * bytesPerSample != bytesPerSec) return true;
  if (uint32_t{channels} * bytesPerSample != blockAlign || blockAlign == 0) return true;

  uint32_t dataSize = 0;
  if (stream->Seek(formatEnd, 0) != 0 || header.FindChunk("data", dataSize)) return true;
  // A header that claims more than the file holds is cut to what is there.
  const int64_t left = header.Left();
  if (left < 0) return true;
  dataSize = static_cast<uint32_t>(std::min<int64_t>(dataSize, left));
  dataSize -= dataSize % blockAlign;

  stream_ = std::move(stream);
  samplesPerSec_ = samplesPerSec;
  bitsPerSample_ = bitsPerSample;
  channels_ = channels;
  dataSize_ = dataSize;
  dataStart_ = stream_->Tell();
  readPosition_ = 0;
  opened_ = true;
  return false;
}

int32_t CWave::Read(uint8_t* buffer, uint32_t count) {
  if (!opened_) return 0;
  // Counts are returned as int32: one read never hands out more than that.
  count = std::min<uint32_t>(count, 0x7FFFFFFF);
  const uint32_t wanted = std::min(dataSize_ - readPosition_, count);
  uint32_t read = 0;
  if (wanted != 0) {
    // The file is shared with nobody, but a read error must not leave it elsewhere.
    if (stream_->Seek(dataStart_ + static_cast<int32_t>(readPosition_), 0) != 0) return kReadError;
    read = stream_->Read(buffer, wanted);
    readPosition_ += read;
    if (read < wanted) return read == 0 ? kReadError : static_cast<int32_t>(read);
  }
  if (readPosition_ >= dataSize_) return ContinueWithLoopPart(*this, *stream_, buffer, count, read);
  return static_cast<int32_t>(read);
}

void CWave::Rewind() {
  if (!opened_) return;
  readPosition_ = 0;
  stream_->Seek(dataStart_, 0);
}

}  // namespace velmora
