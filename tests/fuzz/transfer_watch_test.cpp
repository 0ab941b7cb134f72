// The save-transfer target's server plays its replies as the input paces them, and each
// check of the target fires, naming its property, on an outcome that breaks it.
#include "tests/fuzz/transfer_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/socket/chttpsocket.h"
#include "tests/fuzz/transfer_input.h"

namespace velmora::fuzz {
namespace {

// The Host header and blank line follow the line, so StepsOf sees exactly `line` before the first
// CRLF.
ReplyPlayer::Connection Requested(const std::string& line, int64_t peakBytes) {
  ReplyPlayer::Connection connection;
  connection.request = line + "\r\nHost: 127.0.0.1\r\n\r\n";
  connection.peakBytes = peakBytes;
  return connection;
}

// kInfo and kDown carry "?mode=info&" and "?mode=down&", and kUp starts with "POST ", the markers
// StepsOf matches.
const std::string kInfo = "GET /sync.php?mode=info&appname=a&id=i&pass=p&filename=save1.dat HTTP/1.1";
const std::string kDown = "GET /sync.php?mode=down&appname=a&id=i&pass=p&filename=save1.dat HTTP/1.1";
const std::string kUp = "POST /sync.php HTTP/1.1";

TEST(TransferWatch, EachCheckFiresOnAnOutcomeThatBreaksIt) {
  struct Case {
    const char* name;
    TransferOutcome outcome;
    std::string finding;  // its start; "" for none
  };
  // The baseline save must load whole, or the unchanged case would already fail.
  const std::string save = SmallSlotSave("before");
  // Each case starts from a metered outcome with an unchanged save, so its change is the only
  // thing that can break a property.
  auto with = [&](auto change) {
    TransferOutcome outcome;
    outcome.metered = true;
    outcome.saveBefore = save;
    outcome.saveAfter = save;
    change(outcome);
    return outcome;
  };
  // The upload and information steps share this bound, so one value tests both.
  const int64_t infoLimit = ConnectionMemoryLimit("info");
  const std::vector<Case> cases = {
      {"nothing broken", with([](TransferOutcome&) {}), ""},
      {"within the time limit", with([](TransferOutcome& o) { o.milliseconds = TransferTimeLimit(); }), ""},
      {"past the time limit", with([](TransferOutcome& o) { o.milliseconds = TransferTimeLimit() + 1; }),
       "the deadline: "},
      {"an information reply past its bound",
       with([&](TransferOutcome& o) { o.connections = {Requested(kInfo, infoLimit + 1)}; }),
       "the reply bounds: the info reply"},
      {"an upload reply past its bound", with([&](TransferOutcome& o) {
         o.connections = {Requested(kInfo, 0), Requested(kUp, infoLimit + 1)};
       }),
       "the reply bounds: the up reply"},
      // A redirect's connection serves the download that led to it.
      {"a download's redirect within the download's bound", with([&](TransferOutcome& o) {
         // The third line matches no step and is judged by the download's bound, so infoLimit + 1
         // passes.
         o.connections = {Requested(kInfo, 0), Requested(kDown, 0),
                          Requested("GET /elsewhere HTTP/1.1", infoLimit + 1)};
       }),
       ""},
      {"a download past its bound", with([&](TransferOutcome& o) {
         o.connections = {Requested(kInfo, 0), Requested(kDown, ConnectionMemoryLimit("down") + 1)};
       }),
       "the reply bounds: the down reply"},
      {"memory not measured", with([&](TransferOutcome& o) {
         // The same peak that breaks the bound in a metered run must pass when memory was not
         // measured.
         o.metered = false;
         o.connections = {Requested(kInfo, infoLimit + 1)};
       }),
       ""},
      {"another whole save written", with([](TransferOutcome& o) { o.saveAfter = SmallSlotSave("after"); }),
       ""},
      {"a save written where there was none", with([](TransferOutcome& o) {
         // A whole save where none existed counts as a proper download.
         o.saveBefore.reset();
         o.saveAfter = SmallSlotSave("after");
       }),
       ""},
      {"junk written", with([](TransferOutcome& o) { o.saveAfter = "JUNK"; }), "the save: a download"},
      {"a save cut short written",
       with([&](TransferOutcome& o) { o.saveAfter = SmallSlotSave("after").substr(0, save.size() - 4); }),
       "the save: a download"},
      {"the save removed", with([](TransferOutcome& o) { o.saveAfter.reset(); }),
       "the save: the player's save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finding finding = JudgeTransfer(c.outcome);
    if (c.finding.empty()) {
      EXPECT_EQ(finding, "");
    } else {
      // A Finding starts with its property's name and ": ", so only that prefix is compared.
      EXPECT_EQ(finding.compare(0, c.finding.size(), c.finding), 0) << finding;
    }
  }
}

// A reply released ten bytes a second: the client's one-millisecond polls sleep on to
// each next piece, so that the clock moves by the pauses alone.
TEST(ReplyPlayer, AReplyIsReleasedInPiecesAsTheClockReachesThem) {
  const std::string body = "OK,1800000000";
  PlayedReply reply;
  reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  reply.piece = 10;
  reply.gapMilliseconds = 1000;
  // A ceiling: a reply of L bytes is released in (L + 9) / 10 pieces of ten.
  const uint32_t pieces = static_cast<uint32_t>((reply.bytes.size() + 9) / 10);
  // The fake clock lets the socket's sleeps advance time without real waiting.
  platform::ScopedFakeClock clock;
  ReplyPlayer server(clock, {reply});
  const uint32_t start = clock.Milliseconds();
  {
    CHttpSocket socket("127.0.0.1", 80);
    socket.SetAsync(true);
    char* data = nullptr;
    // The assertion expects RequestAndWait to return false on success, leaving the body in `data`.
    ASSERT_FALSE(socket.RequestAndWait("/sync.php", &data));
    EXPECT_EQ(std::string(data), body);
    // The caller frees the returned body.
    delete[] data;
  }
  // The first piece goes at once and each later one a second after, so the clock moves by (pieces
  // - 1) * 1000 ms.
  EXPECT_EQ(clock.Milliseconds() - start, (pieces - 1) * 1000);
  ASSERT_EQ(server.connections().size(), 1u);
  // 24 characters cover the request line with its CRLF, so a longer path or extra text before the
  // CRLF would fail.
  EXPECT_EQ(server.connections()[0].request.substr(0, 24), "GET /sync.php HTTP/1.1\r\n");
  EXPECT_TRUE(server.connections()[0].closed);
}

}  // namespace
}  // namespace velmora::fuzz
