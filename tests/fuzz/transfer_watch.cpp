/*
 * Judges one save-transfer outcome against three properties in turn: its time, each connection's
 * peak memory when it was measured, and the slot save on the disk. Connections are matched to
 * steps by their request lines, and each step has its own memory bound. The first broken property
 * becomes the Finding; an empty one means all held.
 */
#include "tests/fuzz/transfer_watch.h"

#include "classes/serialize/cserializer.h"
#include "classes/socket/cclientsocket.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/stagedgamestate.h"
#include "engine/savedata/transferwait.h"

namespace velmora::fuzz {
namespace {

// Beside a reply's body: a read buffer and the larger one that replaces it, and a
// mebibyte for the header block, the lines and the request.
constexpr int64_t kConnectionOverhead = 2 * int64_t{CClientSocket::kMaxReceiveChunk} + (1 << 20);

// The step of each connection by its request line; a connection that follows a
// redirect serves the step of the one before.
std::vector<std::string> StepsOf(const std::vector<ReplyPlayer::Connection>& connections) {
  // Starting at "info" means a first connection whose line matches nothing is judged as an
  // information request.
  std::vector<std::string> steps;
  std::string step = "info";
  for (const ReplyPlayer::Connection& connection : connections) {
    // Only the request line, up to the first CRLF, is inspected; a request without one is taken
    // whole.
    const std::string line = connection.request.substr(0, connection.request.find("\r\n"));
    if (line.compare(0, 5, "POST ") == 0) {
      step = "up";
    } else if (line.find("?mode=down&") != std::string::npos) {
      step = "down";
    } else if (line.find("?mode=info&") != std::string::npos) {
      step = "info";
    }
    // A line that matches none keeps the step before: info, down, then "GET /elsewhere" gives
    // info, down, down.
    steps.push_back(step);
  }
  return steps;
}

bool LoadReadsWhole(const std::string& file) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  CSaveFileHeader header;
  // Rejects a file over the save limit, a nonzero Parse result, or a header of a kind other than a
  // slot save.
  if (file.size() > CSaveData::kMaxFileSize || header.Parse(bytes, file.size()) || header.kind != 'S')
    return false;
  CSerializer from;
  from.SetData(bytes + CSaveFileHeader::kSize, static_cast<uint32_t>(file.size() - CSaveFileHeader::kSize));
  CStagedGameState staged;
  // Only a fully read state counts; a partial read fails the check.
  return StageGameState(from, nullptr, staged) == StagedRead::kWhole;
}

}  // namespace

uint32_t TransferTimeLimit() {
  // Two requests, each allowed its deadline plus one oversleep, hence the doubling.
  return 2 * (CTransferWait::kDeadlineMilliseconds + ReplyPlayer::kMaxOversleep);
}

int64_t ConnectionMemoryLimit(const std::string& step) {
  // A download may hold twice the largest save beside the overhead; info and upload replies get
  // the short reply bound.
  if (step == "down") return 2 * int64_t{CSaveData::kMaxFileSize} + kConnectionOverhead;
  return int64_t{ShortReply::kMaxBytes} + kConnectionOverhead;
}

Finding JudgeTransfer(const TransferOutcome& outcome) {
  // The bound is inclusive: a transfer of exactly the limit passes.
  if (outcome.milliseconds > TransferTimeLimit())
    return Found("the deadline", "the transfer took " + std::to_string(outcome.milliseconds) + " ms");
  // Without metering, peak bytes are not judged at all.
  if (outcome.metered) {
    const std::vector<std::string> steps = StepsOf(outcome.connections);
    for (size_t i = 0; i < steps.size(); ++i) {
      const int64_t peak = outcome.connections[i].peakBytes;
      if (peak > ConnectionMemoryLimit(steps[i]))
        return Found("the reply bounds",
                     "the " + steps[i] + " reply held " + std::to_string(peak) + " bytes");
    }
  }
  // An unchanged save passes, including no file both before and after; a changed one must still
  // exist and load whole.
  if (outcome.saveBefore != outcome.saveAfter) {
    if (!outcome.saveAfter) return Found("the save", "the player's save is gone");
    if (!LoadReadsWhole(*outcome.saveAfter))
      return Found("the save", "a download that no load reads whole was written, " +
                                   std::to_string(outcome.saveAfter->size()) + " bytes");
  }
  return Finding();
}

}  // namespace velmora::fuzz
