// The HTTP reply target's reading of a stream judges replies as the client's rules do:
// whole ones with their bodies, one after another, and broken ones with their fault.
#include "tests/fuzz/http_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::fuzz {
namespace {

using Verdict = FramedReply::Verdict;

// Large enough that no case's body reaches it, so only the framing decides these verdicts.
constexpr uint64_t kNoLimit = 0x7FFFFFFE;

struct Case {
  const char* name;
  std::string stream;
  // The body limit handed to ReadFramedReply; a limit of 4 makes a five-byte body fail.
  uint64_t limit;
  Verdict verdict;
  std::string body;  // when whole
};

TEST(HttpFraming, RepliesAreJudgedByTheirFraming) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // In the case of a name across lines, the colon search runs from X over its line end, so the
  // header name becomes "x\r\ncontent-length"; no content-length header exists and a 200 without
  // framing is broken. In the chunk case, A is hex for ten, the length of 0123456789.
  const std::vector<Case> cases = {
      {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", kNoLimit, Verdict::kWhole, "hello"},
      {"a length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", kNoLimit, Verdict::kBroken,
       ""},
      {"a length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 4, Verdict::kBroken,
       ""},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", kNoLimit, Verdict::kWhole, ""},
      {"no framing", "HTTP/1.1 200 OK\r\n\r\nhello", kNoLimit, Verdict::kBroken, ""},
      {"a name across lines hides the length", "HTTP/1.1 200 OK\r\nX\r\nContent-Length: 5\r\n\r\nhello",
       kNoLimit, Verdict::kBroken, ""},
      {"chunks with extensions and a trailer",
       chunked + "5 ;a=b\r\nhello\r\nA\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n", kNoLimit, Verdict::kWhole,
       "hello0123456789"},
      {"a size that is no number", chunked + "zz\r\nhello\r\n0\r\n\r\n", kNoLimit, Verdict::kBroken, ""},
      {"data without its line end", chunked + "5\r\nhelloXY0\r\n\r\n", kNoLimit, Verdict::kBroken, ""},
      {"no empty line after the last chunk", chunked + "5\r\nhello\r\n0\r\n", kNoLimit, Verdict::kBroken, ""},
      {"chunks past the limit", chunked + "5\r\nhello\r\n0\r\n\r\n", 4, Verdict::kBroken, ""},
      {"a header of Shift_JIS", "HTTP/1.1 200 OK\r\nX: \x82\xa0\r\nContent-Length: 0\r\n\r\n", kNoLimit,
       Verdict::kUnjudged, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FramedReply reply = ReadFramedReply(c.stream, 0, c.limit);
    // Streaming the fault shows why the reader judged as it did when a verdict differs.
    EXPECT_EQ(reply.verdict, c.verdict) << reply.fault;
    if (c.verdict == Verdict::kWhole) {
      EXPECT_EQ(reply.body, c.body);
      // A whole reply must end exactly at the stream's end, since each case holds a single reply.
      EXPECT_EQ(reply.end, c.stream.size());
    }
  }
}

TEST(HttpFraming, TheNextReplyStartsWhereTheLastEnded) {
  const std::string first = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\none\r\n0\r\n\r\n";
  const std::string stream = first + "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\ntwo";
  const FramedReply one = ReadFramedReply(stream, 0, kNoLimit);
  ASSERT_EQ(one.verdict, Verdict::kWhole);
  // The chunked reply ends after its empty trailer line, just where the second reply's status line
  // starts.
  EXPECT_EQ(one.end, first.size());
  const FramedReply two = ReadFramedReply(stream, one.end, kNoLimit);
  ASSERT_EQ(two.verdict, Verdict::kWhole);
  EXPECT_EQ(two.status, 404);
  EXPECT_EQ(two.body, "two");
  // At the stream's end no header block remains to be found, so a third read is broken, not whole.
  EXPECT_EQ(ReadFramedReply(stream, two.end, kNoLimit).verdict, Verdict::kBroken);
}

}  // namespace
}  // namespace velmora::fuzz
