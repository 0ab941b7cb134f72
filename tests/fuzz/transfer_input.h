// How the save-transfer target reads an input: whether the player has the slot save
// before the transfer, and the server's replies, one for each connection the transfer
// opens (the information request, then the download or the upload; a redirect opens one
// more), played by a ReplyPlayer.
//
//   byte 0              bit 0: the save folder holds the player's save (kLocalTime)
//   for each reply:
//     byte              the piece: 2^(b % 27) bytes released at a time
//     byte              the gap between pieces: b * 100 ms (0: all at once)
//     byte              the fill after the bytes: 0, or 2^(b % 28) more of the last byte
//     byte              bit 0: the server keeps silent after the reply rather than closing
//     2 bytes           the length of the bytes, little-endian
//     bytes             the reply as the server sends it
// An input cut anywhere ends the list there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/reply_player.h"

namespace velmora::fuzz {

// The player's save, and the time of its file in seconds.
constexpr int64_t kLocalTime = 1700000000;

struct TransferInput {
  bool localSave = false;
  std::vector<PlayedReply> replies;
};

TransferInput ReadTransferInput(const uint8_t* data, size_t size);

// The input that reads as these replies, for writing seeds: pieces and fills of a
// power of two and gaps of whole tenths of a second (others are rounded down), and at
// most 65535 bytes of each reply.
std::string WriteTransferInput(bool localSave, const std::vector<PlayedReply>& replies);

// A slot save that a load reads whole: its header, a cursor, and a variable holding
// `value`.
std::string SmallSlotSave(const std::string& value);

}  // namespace velmora::fuzz
