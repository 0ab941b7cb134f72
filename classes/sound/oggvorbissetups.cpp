#include "classes/sound/oggvorbissetups.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

constexpr size_t kPageHeaderBytes = 27;
// Capture patterns outside the pages found in order, each checked for a page of its
// own: a few in a damaged file, none in an ordinary one. More are refused unchecked.
constexpr size_t kMaxStrayCaptures = 64;
// Streams whose headers are read at once: every one holds a buffer of libogg's. An
// audio file has one; a chained file's links come one after the other.
constexpr size_t kMaxOpenStreams = 16;

constexpr int kSetupPacket = 3;

// One logical stream from its first page, until its three headers are in.
class HeaderStream {
 public:
  explicit HeaderStream(int serial) { ogg_stream_init(&stream_, serial); }
  ~HeaderStream() { ogg_stream_clear(&stream_); }
  HeaderStream(const HeaderStream&) = delete;
  HeaderStream& operator=(const HeaderStream&) = delete;

  // Not a Vorbis stream: nothing more is read of it.
  bool Ignored() const { return ignored_; }
  bool Complete() const { return packets_ >= kSetupPacket; }

  // Takes the page's packets up to the setup header, whose cost is added to `cost`;
  // kUnreadable when one is lost.
  VorbisSetupReading Take(ogg_page& page, VorbisSetupCost& cost) {
    if (ogg_stream_pagein(&stream_, &page) != 0) return VorbisSetupReading::kUnreadable;
    ogg_packet packet;
    int result;
    while (!Complete() && (result = ogg_stream_packetout(&stream_, &packet)) != 0) {
      if (result < 0) return VorbisSetupReading::kUnreadable;
      ++packets_;
      if (packets_ == 1) {
        ignored_ =
            packet.bytes < 7 || packet.packet[0] != 1 || std::memcmp(packet.packet + 1, "vorbis", 6) != 0;
        if (ignored_) return VorbisSetupReading::kRead;
      } else if (packets_ == kSetupPacket) {
        return ReadVorbisSetupCost(packet.packet, static_cast<size_t>(packet.bytes), cost);
      }
    }
    return VorbisSetupReading::kRead;
  }

 private:
  ogg_stream_state stream_;
  int packets_ = 0;
  bool ignored_ = false;
};

// The size of the page whose header starts at `at`, by that header; 0 when the file
// ends first.
size_t PageSize(const uint8_t* data, size_t size, size_t at) {
  if (size - at < kPageHeaderBytes) return 0;
  const size_t segments = data[at + 26];
  if (size - at < kPageHeaderBytes + segments) return 0;
  size_t page = kPageHeaderBytes + segments;
  for (size_t i = 0; i < segments; ++i) page += data[at + kPageHeaderBytes + i];
  return size - at < page ? 0 : page;
}

// Whether libogg takes the `size` bytes at `data` as a page: its checksum holds.
bool IsPage(const uint8_t* data, size_t size) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(size));
  bool page = false;
  if (buffer) {
    std::memcpy(buffer, data, size);
    ogg_sync_wrote(&sync, static_cast<long>(size));
    ogg_page found;
    page = ogg_sync_pageseek(&sync, &found) > 0;
  }
  ogg_sync_clear(&sync);
  return page;
}

// The next capture pattern from `from`; `size` for none.
size_t NextCapture(const uint8_t* data, size_t size, size_t from) {
  const size_t found = std::string_view(reinterpret_cast<const char*>(data), size).find("OggS", from);
  return found == std::string_view::npos ? size : found;
}

// True when a page starts anywhere but at `pageStarts` (sorted).
bool HasHiddenPage(const uint8_t* data, size_t size, const std::vector<size_t>& pageStarts) {
  size_t strays = 0;
  for (size_t at = NextCapture(data, size, 0); at < size; at = NextCapture(data, size, at + 1)) {
    if (std::binary_search(pageStarts.begin(), pageStarts.end(), at)) continue;
    const size_t page = PageSize(data, size, at);
    if (page != 0 && (++strays > kMaxStrayCaptures || IsPage(data + at, page))) return true;
  }
  return false;
}

}  // namespace

VorbisSetupReading ReadOggVorbisSetups(const uint8_t* data, size_t size, VorbisSetupCost& cost) {
  cost = VorbisSetupCost();
  if (!data) return VorbisSetupReading::kUnreadable;
  // The streams whose headers are not all in yet, by serial number.
  std::map<int, std::unique_ptr<HeaderStream>> open;
  std::vector<size_t> pageStarts;
  VorbisSetupReading reading = VorbisSetupReading::kRead;
  bool vorbis = false;
  for (size_t at = NextCapture(data, size, 0); at < size && reading == VorbisSetupReading::kRead;) {
    const size_t pageSize = PageSize(data, size, at);
    // libogg waits for the rest of a page that the file cuts short: nothing after it
    // is read in order.
    if (pageSize == 0) break;
    const size_t next = at + pageSize;
    ogg_page page;
    page.header = const_cast<unsigned char*>(data + at);
    page.header_len = static_cast<long>(kPageHeaderBytes + data[at + 26]);
    page.body = page.header + page.header_len;
    page.body_len = static_cast<long>(pageSize) - page.header_len;
    const int serial = ogg_page_serialno(&page);
    auto stream = open.find(serial);
    const bool first = ogg_page_bos(&page) != 0;
    // The pages of the streams being read are checked as libogg checks them, and so is
    // a page that another does not follow (its header may be damaged); one that fails
    // is passed over as libogg passes over it, from its next byte. Any other page is
    // taken by its header: should it fail the check and hide another page, that one is
    // found below.
    const bool followed = next == size || (size - next >= 4 && std::memcmp(data + next, "OggS", 4) == 0);
    if ((first || stream != open.end() || !followed) && !IsPage(data + at, pageSize)) {
      at = NextCapture(data, size, at + 1);
      continue;
    }
    pageStarts.push_back(at);
    // Anything up to the next capture pattern is passed over.
    at = followed ? next : NextCapture(data, size, next);
    if (first) {
      // A stream that starts again before its headers are in would mix two setups.
      if (stream != open.end() || open.size() >= kMaxOpenStreams) {
        reading = VorbisSetupReading::kUnreadable;
        break;
      }
      stream = open.emplace(serial, std::make_unique<HeaderStream>(serial)).first;
    }
    if (stream == open.end()) continue;
    reading = stream->second->Take(page, cost);
    if (stream->second->Ignored()) {
      open.erase(stream);
    } else if (stream->second->Complete()) {
      vorbis = true;
      open.erase(stream);
    }
  }
  if (reading != VorbisSetupReading::kRead) return reading;
  if (!vorbis || !open.empty() || HasHiddenPage(data, size, pageStarts))
    return VorbisSetupReading::kUnreadable;
  return VorbisSetupReading::kRead;
}

}  // namespace velmora
