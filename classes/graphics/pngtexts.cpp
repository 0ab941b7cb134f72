#include "classes/graphics/pngtexts.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace velmora {
namespace {

constexpr size_t kMaxKeywordBytes = 79;

// The bytes up to the first zero byte, or to the end (a chunk without data has none).
std::string UpToZero(const uint8_t* data, size_t size) {
  if (size == 0) return std::string();
  const void* zero = std::memchr(data, 0, size);
  return std::string(reinterpret_cast<const char*>(data),
                     zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size);
}

enum class Inflated { kDone, kDamaged, kTooLong };

// Inflates a zlib stream into `out`, stopping as soon as it passes `room` bytes. Bytes
// after the end of the stream are ignored, as libpng ignores them.
Inflated InflateWithin(const uint8_t* data, size_t size, size_t room, std::string& out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Inflated::kDamaged;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
  uint8_t portion[16384];
  Inflated result = Inflated::kDamaged;
  for (;;) {
    stream.next_out = portion;
    stream.avail_out = sizeof portion;
    const int status = inflate(&stream, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(portion), sizeof portion - stream.avail_out);
    if (out.size() > room) {
      result = Inflated::kTooLong;
      break;
    }
    if (status == Z_STREAM_END) {
      result = Inflated::kDone;
      break;
    }
    // Out of input before the end, or a damaged stream.
    if (status != Z_OK) break;
  }
  inflateEnd(&stream);
  return result;
}

}  // namespace

bool PngTexts::Keep(std::string keyword, std::string text) {
  if (full_ || count_ >= MAX_COUNT || keyword.size() + text.size() > Room()) {
    full_ = true;
    return false;
  }
  kept_ += keyword.size() + text.size();
  ++count_;
  texts_[std::move(keyword)] = std::move(text);
  return true;
}

void PngTexts::Take(const char* type, const uint8_t* data, size_t size) {
  if (full_) return;
  const std::string keyword = UpToZero(data, size);
  if (std::memcmp(type, "tEXt", 4) == 0) {
    const size_t textStart = std::min(keyword.size() + 1, size);
    Keep(keyword, UpToZero(data + textStart, size - textStart));
    return;
  }
  const bool international = std::memcmp(type, "iTXt", 4) == 0;
  if (!international && std::memcmp(type, "zTXt", 4) != 0) return;
  if (keyword.empty() || keyword.size() > kMaxKeywordBytes) return;
  // zTXt: keyword, 0, method 0, the stream. iTXt: keyword, 0, compressed flag, method,
  // language tag, 0, translated keyword, 0, the text or its stream.
  size_t at = keyword.size() + 1;
  bool compressed = true;
  if (international) {
    if (size < at + 4) return;
    compressed = data[at] != 0;
    if (data[at] > 1 || (compressed && data[at + 1] != 0)) return;
    at += 2;
    for (int field = 0; field < 2; ++field) {
      const void* zero = std::memchr(data + at, 0, size - at);
      if (!zero) return;
      at = static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) + 1;
    }
    if (compressed && at >= size) return;
  } else {
    if (size < at + 2 || data[at] != 0) return;
    at += 1;
  }
  if (!compressed) {
    Keep(keyword, UpToZero(data + at, size - at));
    return;
  }
  const size_t room = Room() > keyword.size() ? Room() - keyword.size() : 0;
  std::string text;
  switch (InflateWithin(data + at, size - at, room, text)) {
    case Inflated::kDone:
      Keep(keyword, UpToZero(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
      return;
    case Inflated::kTooLong:
      full_ = true;
      return;
    case Inflated::kDamaged:
      return;
  }
}

}  // namespace velmora
