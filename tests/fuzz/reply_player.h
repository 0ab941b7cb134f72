// A web server played in memory for a client that polls: it stands in for the sockets
// (platform/net/sockets.h) and for the sleeps (platform/sleep/sleep.h) on a fake clock,
// and gives each connection the client opens the next reply of a list, released in
// pieces with pauses between them, however the client reads.
//
// A sleep lasts what was asked, or longer, up to kMaxOversleep, when no piece of a reply
// is due meanwhile (as a busy machine oversleeps): a client that polls every millisecond
// through a minute of pauses takes a few dozen polls rather than sixty thousand.
//
// For each connection it keeps what the client asked, when it opened and closed, and
// the most heap memory (tests/support/allocation_meter.h) that the process held beyond
// what it held when the connection opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/net/sockets.h"
#include "platform/sleep/sleep.h"
#include "tests/support/allocation_meter.h"

namespace velmora::fuzz {

struct PlayedReply {
  // The bytes, then `fill` more of the last one (or of "x" when there are none).
  std::string bytes;
  uint64_t fill = 0;
  // Released `piece` bytes every `gapMilliseconds` from the first byte of the request;
  // all at once without a gap.
  uint32_t piece = 1;
  uint32_t gapMilliseconds = 0;
  // After its last byte the server says nothing more and keeps the connection open,
  // rather than closing it.
  bool silentAfter = false;

  uint64_t Size() const { return bytes.size() + fill; }
};

class ReplyPlayer : public platform::SocketSource, public platform::SleepSource {
 public:
  static constexpr uint32_t kMaxOversleep = 1000;

  struct Connection {
    // The first bytes of the request, enough for its request line.
    std::string request;
    uint32_t openedAt = 0;
    uint32_t closedAt = 0;
    bool closed = false;
    int64_t peakBytes = 0;
  };

  // Plays `replies` to the connections in order (a connection past them gets none: the
  // server closes it once the request has come), on `clock`. Takes the place of the
  // sockets and the sleeps while it lives.
  ReplyPlayer(platform::FakeClock& clock, std::vector<PlayedReply> replies);
  ~ReplyPlayer() override;
  ReplyPlayer(const ReplyPlayer&) = delete;
  ReplyPlayer& operator=(const ReplyPlayer&) = delete;

  const std::vector<Connection>& connections() const { return connections_; }

  platform::SocketHandle Open() override;
  int32_t Connect(platform::SocketHandle socket, platform::Ipv4Address address, uint16_t port) override;
  int32_t Send(platform::SocketHandle socket, const void* data, int32_t size) override;
  int32_t Receive(platform::SocketHandle socket, void* data, int32_t size) override;
  int32_t Close(platform::SocketHandle socket) override;
  int32_t PendingError(platform::SocketHandle socket, int32_t* code) override;
  int32_t Select(platform::SocketSet* readable, platform::SocketSet* writable,
                 platform::SocketSet* exceptional) override;

  void Sleep(uint32_t milliseconds) override;
  void SleepUntil(uint64_t nanoseconds) override;

 private:
  struct Playing {
    const PlayedReply* reply = nullptr;
    bool requested = false;
    uint32_t requestAt = 0;
    uint64_t sent = 0;
  };
  static constexpr platform::SocketHandle kFirstHandle = 1000;
  static constexpr size_t kKeptRequestBytes = 4096;

  // The connection of a handle, or null for one that is not open.
  Playing* Find(platform::SocketHandle socket);
  // The reply bytes released by now; the time of the next release after now (0: none).
  uint64_t Released(const Playing& playing, uint32_t now) const;
  uint32_t NextRelease(const Playing& playing, uint32_t now) const;
  bool HasNews(const Playing& playing, uint32_t now) const;

  platform::FakeClock& clock_;
  std::vector<PlayedReply> replies_;
  std::vector<Playing> playing_;
  std::vector<Connection> connections_;
  std::unique_ptr<test::AllocationMeter> meter_;
};

}  // namespace velmora::fuzz
