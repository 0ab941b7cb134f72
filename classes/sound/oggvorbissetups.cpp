#include "classes/sound/oggvorbissetups.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace velmora {
namespace {

// The largest Ogg page: its header with 255 lacing values of 255 bytes each.
constexpr size_t kLargestPage = 27 + 255 + 255 * 255;
// Bytes handed to libogg at a time.
constexpr size_t kFeedBytes = 64 * 1024;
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

  // Takes the page's packets up to the setup header; kUnreadable when one is lost.
  VorbisSetupReading Take(ogg_page& page, VorbisSetupCost& cost) {
    if (ignored_ || Complete()) return VorbisSetupReading::kRead;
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

// Whether a page that libogg takes starts at `data`.
bool IsPage(const uint8_t* data, size_t size) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  const size_t count = std::min(size, kLargestPage);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(count));
  bool page = false;
  if (buffer) {
    std::memcpy(buffer, data, count);
    ogg_sync_wrote(&sync, static_cast<long>(count));
    ogg_page found;
    page = ogg_sync_pageseek(&sync, &found) > 0;
  }
  ogg_sync_clear(&sync);
  return page;
}

// True when a page starts anywhere but at `pageStarts` (sorted).
bool HasHiddenPage(const uint8_t* data, size_t size, const std::vector<size_t>& pageStarts) {
  size_t strays = 0;
  for (size_t at = 0; at + 4 <= size; ++at) {
    const void* found = std::memchr(data + at, 'O', size - at - 3);
    if (!found) break;
    at = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
    if (std::memcmp(data + at, "OggS", 4) != 0 ||
        std::binary_search(pageStarts.begin(), pageStarts.end(), at))
      continue;
    if (++strays > kMaxStrayCaptures || IsPage(data + at, size - at)) return true;
  }
  return false;
}

void KeepCostlier(const VorbisSetupCost& cost, VorbisSetupCost& worst) {
  worst.largestBookEntries = std::max(worst.largestBookEntries, cost.largestBookEntries);
  worst.values = std::max(worst.values, cost.values);
}

}  // namespace

VorbisSetupReading ReadOggVorbisSetups(const uint8_t* data, size_t size, VorbisSetupCost& worst) {
  worst = VorbisSetupCost();
  if (!data) return VorbisSetupReading::kUnreadable;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  // The streams whose headers are not all in yet, by serial number.
  std::map<int, std::unique_ptr<HeaderStream>> open;
  std::vector<size_t> pageStarts;
  VorbisSetupReading reading = VorbisSetupReading::kRead;
  size_t fed = 0, offset = 0;
  bool vorbis = false;
  while (reading == VorbisSetupReading::kRead) {
    ogg_page page;
    const long step = ogg_sync_pageseek(&sync, &page);
    if (step == 0) {
      if (fed == size) break;
      const size_t count = std::min(kFeedBytes, size - fed);
      char* buffer = ogg_sync_buffer(&sync, static_cast<long>(count));
      if (!buffer) {
        reading = VorbisSetupReading::kUnreadable;
        break;
      }
      std::memcpy(buffer, data + fed, count);
      ogg_sync_wrote(&sync, static_cast<long>(count));
      fed += count;
      continue;
    }
    if (step < 0) {
      offset += static_cast<size_t>(-step);
      continue;
    }
    pageStarts.push_back(offset);
    offset += static_cast<size_t>(step);
    const int serial = ogg_page_serialno(&page);
    auto stream = open.find(serial);
    if (ogg_page_bos(&page)) {
      // A stream that starts again before its headers are in would mix two setups.
      if (stream != open.end() || open.size() >= kMaxOpenStreams) {
        reading = VorbisSetupReading::kUnreadable;
        break;
      }
      stream = open.emplace(serial, std::make_unique<HeaderStream>(serial)).first;
    }
    if (stream == open.end()) continue;
    VorbisSetupCost cost;
    reading = stream->second->Take(page, cost);
    if (stream->second->Ignored()) {
      open.erase(stream);
    } else if (stream->second->Complete()) {
      vorbis = true;
      KeepCostlier(cost, worst);
      open.erase(stream);
    }
  }
  ogg_sync_clear(&sync);
  if (reading != VorbisSetupReading::kRead) return reading;
  if (!vorbis || !open.empty() || HasHiddenPage(data, size, pageStarts))
    return VorbisSetupReading::kUnreadable;
  return VorbisSetupReading::kRead;
}

}  // namespace velmora
