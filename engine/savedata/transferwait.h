// How long the save transfer waits for one request, and what it takes of a short reply.
//
// The transfer runs inside the tag, with no frame drawn, so every request ends within
// kDeadlineMilliseconds of its start whatever the server does: a server that trickles
// its bytes is given up as one that sends none. The deadline is one minute: a save of
// the largest size (64 MiB) still moves whole within it over a link of about 10 Mbit/s,
// an ordinary save of tens of KiB in a fraction of a second over any link, and a player
// who will not wait that long can close the window meanwhile. A request that moves no
// byte for kStallMilliseconds ends earlier, as a server that accepted and went silent.
//
// The information and upload replies carry a status and a number or a message: they are
// taken in memory only up to kMaxShortReplyBytes, and only their first two pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

class CTransferWait {
 public:
  static constexpr uint32_t kDeadlineMilliseconds = 60000;
  static constexpr uint32_t kStallMilliseconds = 30000;

  enum class Verdict { kGoOn, kStalled, kOverdue };

  // A wait that starts at `now` (the millisecond clock, which wraps).
  explicit CTransferWait(uint32_t now) : start_(now), lastMove_(now) {}

  // What a look at `now`, with `moved` bytes sent and received so far, finds.
  Verdict Look(uint32_t now, uint64_t moved);

 private:
  uint32_t start_;
  uint32_t lastMove_;
  uint64_t moved_ = 0;
};

// The first two pieces of a reply split at ",": "OK,1700000000" or "NG,<message>".
struct ShortReply {
  static constexpr size_t kMaxBytes = 4096;

  std::string status;
  // Whether a comma followed the status, and the text up to the next comma or the end.
  bool hasSecond = false;
  std::string second;

  // The server's message of a refusal "NG,<message>"; empty for any other reply. A
  // refusal without a message must not read as success: it is a reply of no meaning.
  std::string Refusal() const { return status == "NG" && hasSecond ? second : std::string(); }
};

ShortReply ReadShortReply(const char* body, size_t length);

}  // namespace velmora
