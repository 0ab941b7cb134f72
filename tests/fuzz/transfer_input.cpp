/*
 * Turns fuzzer bytes into the save-transfer target's input, writes such input back from replies
 * for seeds, and builds a small slot save. ReadTransferInput reads a flag byte, then six-byte
 * reply heads, each followed by at most its length of body. WriteTransferInput writes the same
 * layout, so a seed reads back as its replies once pieces, fills and gaps are rounded.
 * SmallSlotSave puts a slot header before a serialized cursor and one string variable.
 */
#include "tests/fuzz/transfer_input.h"

#include "classes/serialize/cserializer.h"
#include "engine/ccaret.h"
#include "engine/cvelmoravariables.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/gamestatefields.h"

namespace velmora::fuzz {

TransferInput ReadTransferInput(const uint8_t* data, size_t size) {
  TransferInput input;
  // An empty input means no local save and no replies.
  if (size == 0) return input;
  input.localSave = (data[0] & 1) != 0;
  constexpr size_t kReplyHead = 6;
  // The loop ends once fewer than six bytes remain, so a cut head is dropped; `at` never passes
  // `size`, so `size - at` cannot wrap.
  for (size_t at = 1; size - at >= kReplyHead;) {
    PlayedReply reply;
    // A piece byte of 30 gives 30 % 27 = 3, so pieces of 8 bytes.
    reply.piece = 1u << (data[at] % 27);
    reply.gapMilliseconds = data[at + 1] * 100u;
    // A byte of 0 means no fill; 28 wraps to 2^0, a fill of one byte.
    reply.fill = data[at + 2] == 0 ? 0 : uint64_t{1} << (data[at + 2] % 28);
    reply.silentAfter = (data[at + 3] & 1) != 0;
    // Little-endian: bytes 0x10 then 0x01 give a length of 272.
    const size_t length = data[at + 4] | size_t{data[at + 5]} << 8;
    at += kReplyHead;
    // A length past the input's end takes only the bytes that remain.
    const size_t taken = length < size - at ? length : size - at;
    reply.bytes.assign(reinterpret_cast<const char*>(data + at), taken);
    at += taken;
    input.replies.push_back(std::move(reply));
  }
  return input;
}

std::string WriteTransferInput(bool localSave, const std::vector<PlayedReply>& replies) {
  // Floors the power: a piece of 12 bytes writes 3 and reads back as 8.
  auto log2 = [](uint64_t value) {
    char power = 0;
    while (value > 1) {
      value >>= 1;
      ++power;
    }
    return power;
  };
  std::string input(1, localSave ? '\1' : '\0');
  for (const PlayedReply& reply : replies) {
    const size_t length = reply.bytes.size() < 0xFFFF ? reply.bytes.size() : 0xFFFF;
    input += log2(reply.piece);
    // Whole tenths only: a gap of 250 ms is written as 2 and reads back as 200 ms.
    input += static_cast<char>(reply.gapMilliseconds / 100);
    // A fill of one byte is 2^0, which 28 reads as.
    input += reply.fill == 0 ? '\0' : reply.fill == 1 ? '\x1c' : log2(reply.fill);
    input += reply.silentAfter ? '\1' : '\0';
    // The low byte comes first, as ReadTransferInput expects.
    input += static_cast<char>(length & 0xFF);
    input += static_cast<char>(length >> 8);
    input.append(reply.bytes, 0, length);
  }
  return input;
}

std::string SmallSlotSave(const std::string& value) {
  CSerializer archive;
  archive.Write(CCaret("main.iet", 0), kCaretField);
  CVelmoraVariables variables;
  variables.SetString("v", value);
  archive.Write(variables, kVariablesField);
  std::string file;
  // Kind 'S' is what LoadReadsWhole in transfer_watch.cpp requires, and the archive's bytes follow
  // the header directly, where that load starts reading.
  CSaveFileHeader('S').AppendTo(file);
  const CBinaryStream::CMemoryInfo* data = archive.GetData();
  return file + std::string(reinterpret_cast<const char*>(data->data), data->size);
}

}  // namespace velmora::fuzz
