// The chunked body of a reply (chttpsocket.h). Each call of Receive takes one chunk-size
// line or one piece of a chunk's data; the last chunk's line and the trailer after it
// are taken together.
#include <string>

#include "classes/socket/chttpsocket.h"

namespace velmora {
namespace {

constexpr size_t kMaxChunkSizeDigits = 8;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A chunk-size line without its CR LF: one to eight hexadecimal digits, optional spaces
// or tabs, and an extension after ";" that is not read. False for anything else: a size
// read leniently (signs, a "0x", a trailing word) would let a garbled line pass for the
// last chunk and a cut reply for a whole one.
bool ReadChunkSize(const std::string& line, uint32_t* size) {
  size_t at = 0;
  uint32_t value = 0;
  while (at < line.size()) {
    const int digit = HexDigitValue(line[at]);
    if (digit < 0) break;
    if (at == kMaxChunkSizeDigits) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
    ++at;
  }
  if (at == 0) return false;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at < line.size() && line[at] != ';') return false;
  // The line ends at its first CR LF; a lone CR or LF in it is no line of the framing.
  if (line.find_first_of("\r\n", at) != std::string::npos) return false;
  *size = value;
  return true;
}

}  // namespace

bool CHttpSocket::ReadChunkedBody(bool* failed) {
  if (chunkPart_ == ChunkPart::kData) {
    *failed = ReadChunkData();
    return false;
  }
  // The line end after a chunk that came with this read goes with the next line.
  if (chunkPart_ == ChunkPart::kDataEnd) {
    if (ReadChunkDataEnd()) {
      *failed = true;
      return false;
    }
    if (chunkPart_ == ChunkPart::kDataEnd) return false;
  }
  if (chunkPart_ == ChunkPart::kTrailer) return ReadTrailer(failed);

  if (!TakeChunkLine(failed)) return false;
  uint32_t size = 0;
  const bool readable = ReadChunkSize(chunkLine_, &size);
  chunkLine_.clear();
  if (!readable) {
    *failed = ParseFailure(432);
    return false;
  }
  if (!BodyFits(bodyBytes_ + size)) {
    *failed = ParseFailure(kBodyOverLimit);
    return false;
  }
  if (size == 0) {
    chunkPart_ = ChunkPart::kTrailer;
    return ReadTrailer(failed);
  }
  chunkRemaining_ = size;
  chunkPart_ = ChunkPart::kData;
  needData_ = currentCount_ == 0;
  return false;
}

bool CHttpSocket::ReadChunkData() {
  if (currentCount_ <= chunkRemaining_) {
    if (currentCount_ != 0 && WriteBody(current_, currentCount_)) return ParseFailure(442);
    chunkRemaining_ -= currentCount_;
    Consume(currentCount_);
    needData_ = true;
    // The chunk's closing CR LF comes with the next bytes.
    if (chunkRemaining_ == 0) chunkPart_ = ChunkPart::kDataEnd;
    return false;
  }
  if (WriteBody(current_, chunkRemaining_)) return ParseFailure(456);
  Consume(chunkRemaining_);
  chunkRemaining_ = 0;
  chunkPart_ = ChunkPart::kDataEnd;
  if (ReadChunkDataEnd()) return true;
  needData_ = currentCount_ == 0;
  return false;
}

bool CHttpSocket::ReadChunkDataEnd() {
  static constexpr char kLineEnd[] = "\r\n";
  while (chunkEndSeen_ < 2 && currentCount_ != 0) {
    if (*current_ != kLineEnd[chunkEndSeen_]) return ParseFailure(458);
    Consume(1);
    ++chunkEndSeen_;
  }
  if (chunkEndSeen_ < 2) {
    needData_ = true;
    return false;
  }
  chunkEndSeen_ = 0;
  chunkPart_ = ChunkPart::kSizeLine;
  return false;
}

bool CHttpSocket::TakeChunkLine(bool* failed) {
  uint32_t used = 0;
  bool whole = false;
  while (used < currentCount_ && !whole) {
    chunkLine_ += current_[used++];
    if (chunkLine_.size() > kMaxChunkLineBytes) {
      *failed = ParseFailure(430);
      return false;
    }
    const size_t size = chunkLine_.size();
    whole = size >= 2 && chunkLine_[size - 2] == '\r' && chunkLine_[size - 1] == '\n';
  }
  Consume(used);
  if (!whole) {
    needData_ = true;
    return false;
  }
  chunkLine_.resize(chunkLine_.size() - 2);
  return true;
}

bool CHttpSocket::ReadTrailer(bool* failed) {
  while (TakeChunkLine(failed)) {
    // The trailer's fields say nothing that the body needs.
    const bool last = chunkLine_.empty();
    trailerBytes_ += static_cast<uint32_t>(chunkLine_.size()) + 2;
    chunkLine_.clear();
    if (trailerBytes_ > kMaxHeaderBytes) {
      *failed = ParseFailure(246);
      return false;
    }
    if (last) {
      state_ = kComplete;
      needData_ = currentCount_ == 0;
      return true;
    }
  }
  return false;
}

}  // namespace velmora
