// What the save-transfer target holds a transfer to, whatever the server sent:
//   the deadline       the transfer ends within the deadline of each of its two requests
//                      (and a sleep's oversleep each);
//   the reply bounds   no connection holds more memory than its reply may bring: the
//                      information and upload replies their few KiB, a download a save
//                      of the largest size and what its check reads out of it, beside
//                      the reads in flight;
//   the save           the player's slot save is the one it was, or a save that a load
//                      reads whole: the load's own first step apart from any game
//                      (stagedgamestate.h) reads the file on the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reply_player.h"

namespace velmora::fuzz {

struct TransferOutcome {
  uint32_t milliseconds = 0;
  std::vector<ReplyPlayer::Connection> connections;
  // Whether memory was measured (sanitizer builds).
  bool metered = false;
  // The slot save's bytes before and after; none when there was no file.
  std::optional<std::string> saveBefore;
  std::optional<std::string> saveAfter;
};

// The most a transfer may take: both of its requests to their deadline.
uint32_t TransferTimeLimit();
// The most memory a connection may hold for the step its request names ("info",
// "down", "up").
int64_t ConnectionMemoryLimit(const std::string& step);

// "" when every property held.
Finding JudgeTransfer(const TransferOutcome& outcome);

}  // namespace velmora::fuzz
