// The HTTP client against a scripted peer: the exact request bytes, and responses laid
// out byte by byte, whole or in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "classes/socket/chttpsocket.h"
#include "platform/net/name_lookup.h"
#include "tests/classes/socket/http_test_driver.h"
#include "tests/support/allocation_meter.h"
#include "tests/support/net_peer.h"

namespace velmora {
namespace {

using test::Close;
using test::FinishRequest;
using test::HttpOutcome;
using test::ReadRequest;
using test::ScriptedPeer;
using test::Send;
using test::Sleep;

// The User-Agent line the client writes into each request.
constexpr char kAgent[] = "User-Agent: CHttpSocket/1.0 (Windows) Velmora Framework\r\n";

TEST(CHttpSocket, RequestsAreWrittenByteForByte) {
  ScriptedPeer peer({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), ReadRequest(),
                      Send("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n")}});
  CHttpSocket socket("127.0.0.1", peer.port());
  socket.SetAsync(true);
  // The headers are given as X-B and then Accept but are sent as Accept and then X-B.
  socket.SetHeaders({{"X-B", "2"}, {"Accept", "*/*"}});
  // Get returns false when nothing failed. A target without a leading slash gets one.
  ASSERT_FALSE(socket.Get("p/q?x=1"));
  HttpOutcome got = FinishRequest(socket);
  EXPECT_EQ(got.body, "ok");
  const std::string body("a=1\0b", 5);
  // Request sends a POST with its body, including the embedded NUL, and a Content-Length of 5.
  ASSERT_FALSE(socket.Request("/form", body.data(), static_cast<uint32_t>(body.size())));
  got = FinishRequest(socket);
  EXPECT_EQ(got.status, 201);
  // A buffer is returned even for an empty body.
  EXPECT_TRUE(got.gotBuffer);

  // Both requests travel on one connection. The fixed headers come first: Host without a port,
  // User-Agent, Connection, Cache-Control and, for a POST only, Content-Length. The caller's
  // headers follow.
  EXPECT_EQ(peer.Received(0), std::string("GET /p/q?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n") + kAgent +
                                  "Connection: Keep-Alive\r\nCache-Control: no-cache\r\n"
                                  "Accept: */*\r\nX-B: 2\r\n\r\n"
                                  "POST /form HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                  kAgent +
                                  "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nContent-Length: 5\r\n"
                                  "Accept: */*\r\nX-B: 2\r\n\r\n" +
                                  body);
}

TEST(CHttpSocket, ALineBreakInTheTargetOrAHeaderSendsNothing) {
  CHttpSocket socket("127.0.0.1", 1);
  socket.SetAsync(true);
  // A CR LF in the target fails at position 110 before anything is queued.
  EXPECT_TRUE(socket.Get("/a\r\nX-Injected: 1"));
  EXPECT_EQ(socket.GetErrorPosition(), 110);
  // A bare LF inside a header value is refused in the same way.
  socket.SetHeaders({{"Cookie", "a\nb"}});
  EXPECT_TRUE(socket.Get("/"));
  EXPECT_EQ(socket.GetSendingSize(), 0u);
  // Neither refused request queued bytes or started a connect.
  EXPECT_EQ(socket.GetConnectState(), 0);
}

// A chunked reply whose body is `chunks`.
std::string Chunked(const std::string& chunks) {
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}

// One response, sent in pieces with pauses between them, and what the client makes of
// it. The peer serves the cases one connection each, in order.
struct ResponseCase {
  // The name is printed with each failed check.
  const char* name;
  std::vector<std::string> pieces;
  bool failed;
  int32_t position;  // when failed
  int32_t status;    // when not
  std::string body;
};

const std::vector<ResponseCase>& ResponseCases() {
  // Close by the peer anywhere before the response ends fails at 160, whether in the headers, a
  // sized body, a chunk, before the last chunk or in the trailer. A chunk size must be one to
  // eight hex digits, followed only by blanks, a tab or an extension. Anything else fails at 432.
  // Chunk data not followed by CR LF fails at 458. An over-long chunk line fails at 430, and an
  // over-large header block fails at 246. A non-numeric Content-Length counts as 0.
  static const std::vector<ResponseCase> cases = {
      {"content length", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}, false, 0, 200, "hello"},
      {"split inside a header name",
       {"HTTP/1.1 200 OK\r\nConte", "nt-Length: 5\r\n\r\nhello"},
       false,
       0,
       200,
       "hello"},
      {"body split", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhe", "llo"}, false, 0, 200, "hello"},
      {"bytes past the body are left",
       {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello"},
       false,
       0,
       200,
       "he"},
      {"empty body", {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, false, 0, 200, ""},
      {"not a number is 0", {"HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\n"}, false, 0, 200, ""},
      {"no content", {"HTTP/1.1 204 No Content\r\n\r\n"}, false, 0, 204, ""},
      {"not modified", {"HTTP/1.1 304 Not Modified\r\n\r\n"}, false, 0, 304, ""},
      {"status 404", {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"}, false, 0, 404, "nope"},
      {"status line without space", {"HTTP/1.1\r\nContent-Length: 1\r\n\r\nx"}, false, 0, 0, "x"},
      {"chunked",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\n\r\n"},
       false,
       0,
       200,
       "hello world"},
      {"chunk data ends with a read",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello", "\r\n3\r\nabc\r\n0\r\n\r\n"},
       false,
       0,
       200,
       "helloabc"},
      {"chunk line end split",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r", "\n3\r\nabc\r\n0\r\n\r\n"},
       false,
       0,
       200,
       "helloabc"},
      {"chunk size split",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1", "0\r\n0123456789abcdef\r\n0\r\n\r\n"},
       false,
       0,
       200,
       "0123456789abcdef"},
      {"chunk extensions after blanks, capital digits and a trailer",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA \t;name=\"v\"\r\n0123456789\r\n0;last\r\n"
        "X-Check: 1\r\nX-More: 2\r\n\r\n"},
       false,
       0,
       200,
       "0123456789"},
      {"chunk extension and trailer split",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;na", "me=v\r\nhello\r\n0\r\nX-Ch", "eck: 1\r",
        "\n\r", "\n"},
       false,
       0,
       200,
       "hello"},
      // Names are compared lower-cased; a repeated name and a continuation line add to
      // the value: 1, 2 and 0 make 120.
      {"headers lower-cased, repeated and continued",
       {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 1\r\ncontent-length:\t2\r\n \t 0\r\n\r\n" +
        std::string(120, 'z')},
       false,
       0,
       200,
       std::string(120, 'z')},
      // A body shorter than its length is a truncated reply, not a short one.
      {"peer closes inside a sized body",
       {"HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n" + std::string(10000, 'b')},
       true,
       160,
       0,
       ""},
      {"peer closes after the chunks but before the last one",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"},
       true,
       160,
       0,
       ""},
      {"peer closes inside the headers", {"HTTP/1.1 200 OK\r\nContent-"}, true, 160, 0, ""},
      {"peer closes inside a chunk",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc"},
       true,
       160,
       0,
       ""},
      {"peer closes before the empty line after the last chunk",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n"},
       true,
       160,
       0,
       ""},
      {"peer closes inside the trailer",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-Check: 1\r\n"},
       true,
       160,
       0,
       ""},
      {"status line without line feed", {"HTTP/1.1 200 OK\r \r\n\r\n"}, true, 231, 0, ""},
      {"empty header name", {"HTTP/1.1 200 OK\r\n: v\r\n\r\n"}, true, 251, 0, ""},
      {"header without line feed", {"HTTP/1.1 200 OK\r\nX: a\rb\r\n\r\n"}, true, 265, 0, ""},
      {"other transfer coding", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n"}, true, 319, 0, ""},
      {"no length", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end"}, true, 328, 0, ""},
      {"negative length", {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello"}, true, 333, 0, ""},
      {"header block too large",
       {"HTTP/1.1 200 OK\r\n", "X: " + std::string(CHttpSocket::kMaxHeaderBytes, 'a') + "\r\n\r\n"},
       true,
       246,
       0,
       ""},
      // A chunk size read any other way would take a garbled line for the last chunk, or
      // for a size that the bytes do not have.
      {"chunk size that is no number", {Chunked("zz\r\nhello\r\n0\r\n\r\n")}, true, 432, 0, ""},
      {"empty chunk-size line", {Chunked("\r\nhello\r\n0\r\n\r\n")}, true, 432, 0, ""},
      {"chunk size with a sign", {Chunked("-FFFFFFFB\r\nhello\r\n0\r\n\r\n")}, true, 432, 0, ""},
      {"chunk size with 0x", {Chunked("0x5\r\nhello\r\n0\r\n\r\n")}, true, 432, 0, ""},
      {"chunk size after a blank", {Chunked(" 5\r\nhello\r\n0\r\n\r\n")}, true, 432, 0, ""},
      {"chunk size followed by a word", {Chunked("5 and more\r\nhello\r\n0\r\n\r\n")}, true, 432, 0, ""},
      {"chunk size of nine digits", {Chunked("000000005\r\nhello\r\n0\r\n\r\n")}, true, 432, 0, ""},
      {"chunk size past 32 bits", {Chunked("100000005\r\nhello\r\n0\r\n\r\n")}, true, 432, 0, ""},
      {"line feed inside a chunk extension", {Chunked("5;a\nb\r\nhello\r\n0\r\n\r\n")}, true, 432, 0, ""},
      {"last chunk size followed by a word", {Chunked("5\r\nhello\r\n0 more\r\n\r\n")}, true, 432, 0, ""},
      {"chunk data not followed by its line end", {Chunked("5\r\nhelloXY0\r\n\r\n")}, true, 458, 0, ""},
      {"chunk data followed by a lone CR", {Chunked("5\r\nhello\rX0\r\n\r\n")}, true, 458, 0, ""},
      {"line end after chunk data split and wrong",
       {Chunked("5\r\nhello\r"), "X0\r\n\r\n"},
       true,
       458,
       0,
       ""},
      {"chunk-size line too large",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" +
        std::string(CHttpSocket::kMaxChunkLineBytes, 'x')},
       true,
       430,
       0,
       ""},
  };
  // The list is built once, so both loops in the test below see the cases in the same order.
  return cases;
}

TEST(CHttpSocket, ResponsesAreParsedWholeOrInPiecesAndMalformedOnesFailAtTheirPosition) {
  std::vector<ScriptedPeer::Connection> connections;
  for (const ResponseCase& c : ResponseCases()) {
    // Each connection first reads the client's request.
    ScriptedPeer::Connection steps{ReadRequest()};
    for (const std::string& piece : c.pieces) {
      // After the first piece, every later piece waits 150 ms, so it arrives in a separate read.
      if (steps.size() > 1) steps.push_back(Sleep(150));
      steps.push_back(Send(piece));
    }
    // The peer keeps the connection open a little longer after the last piece. The truncated cases
    // then see the close.
    steps.push_back(Sleep(50));
    connections.push_back(steps);
  }
  // One peer serves the scripted connections in order, so the i-th new socket gets case i.
  ScriptedPeer peer(connections);
  for (const ResponseCase& c : ResponseCases()) {
    CHttpSocket socket("127.0.0.1", peer.port());
    socket.SetAsync(true);
    ASSERT_FALSE(socket.Get("/")) << c.name;
    const HttpOutcome got = FinishRequest(socket);
    ASSERT_FALSE(got.timedOut) << c.name;
    EXPECT_EQ(got.failed, c.failed) << c.name;
    if (c.failed) {
      EXPECT_EQ(got.position, c.position) << c.name;
      // Parse failures carry no system error code.
      EXPECT_EQ(got.code, 0) << c.name;
    } else {
      EXPECT_EQ(got.status, c.status) << c.name;
      EXPECT_EQ(got.body, c.body) << c.name;
      EXPECT_EQ(got.length, static_cast<int>(c.body.size())) << c.name;
      EXPECT_TRUE(got.gotBuffer) << c.name;
    }
  }
}

TEST(CHttpSocket, OneReadCompletesASizedBodyInOneCallAndAChunkedOneInThree) {
  ScriptedPeer peer(
      {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"), Sleep(50)},
       {ReadRequest(), Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"),
        Sleep(50)}});
  // The same body takes one call when sized and three calls when chunked.
  for (int expectedCalls : {1, 3}) {
    CHttpSocket socket("127.0.0.1", peer.port());
    socket.SetAsync(true);
    socket.Get("/");
    const HttpOutcome got = FinishRequest(socket, std::chrono::milliseconds(200));
    EXPECT_EQ(got.body, "hello");
    EXPECT_EQ(got.calls, expectedCalls);
  }
}

TEST(CHttpSocket, TwoResponsesOnOneConnection) {
  // The second response on the connection has status 500, and its chunked body is still returned.
  ScriptedPeer peer({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none"), ReadRequest(),
                      Send("HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n3\r\ntwo\r\n0\r\n\r\n")}});
  CHttpSocket socket("127.0.0.1", peer.port());
  socket.SetAsync(true);
  socket.Get("/1");
  EXPECT_EQ(FinishRequest(socket).body, "one");
  socket.Get("/2");
  const HttpOutcome second = FinishRequest(socket);
  EXPECT_EQ(second.status, 500);
  EXPECT_EQ(second.body, "two");
}

// The trailer of a chunked reply is skipped up to the empty line that ends the reply,
// also when it comes in a later read than the last chunk: the next reply on the
// connection starts after it.
TEST(CHttpSocket, ATrailerIsSkippedUpToItsEmptyLineAndTheNextResponseFollowsIt) {
  ScriptedPeer peer(
      {{ReadRequest(), Send(Chunked("3\r\none\r\n0\r\n")), Sleep(150), Send("X-Trailer: 1\r\n\r\n"),
        ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo")}});
  CHttpSocket socket("127.0.0.1", peer.port());
  socket.SetAsync(true);
  socket.Get("/1");
  EXPECT_EQ(FinishRequest(socket).body, "one");
  socket.Get("/2");
  const HttpOutcome second = FinishRequest(socket);
  // The failure position is printed if the second response fails.
  EXPECT_FALSE(second.failed) << second.position;
  EXPECT_EQ(second.body, "two");
}

// A body as long as the memory limit, fed in reads of 1 MiB as a socket hands them
// over: the client holds one block for it, not a second of twice its size for the NUL
// after it; one past the limit is refused before its bytes arrive.
TEST(CHttpSocket, ABodyAtTheMemoryLimitTakesOneBlock) {
  constexpr uint32_t kLimit = CHttpSocket::kFirstBodyBlock;
  constexpr uint32_t kRead = 1u << 20;
  struct Case {
    const char* name;
    uint32_t length;
    bool fits;
  };
  const std::vector<Case> cases = {{"a small body", 5, true},
                                   {"a body at the limit", kLimit, true},
                                   {"a body past the limit", kLimit + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host is never found: the request stays queued and nothing reaches the network.
    platform::ScopedFakeNameLookup names;
    // The name lookup stays pending, so no connect is made and bytes reach the parser only through
    // ReceiveBytes below.
    names.SetPendingPolls(0xFFFFFFFFu);
    CHttpSocket socket("limit.test", 80);
    socket.SetAsync(true);
    socket.SetMemoryBodyLimit(kLimit);
    socket.Get("/");
    // The meter starts after setup, so it measures only what the parser allocates.
    test::AllocationMeter meter;
    std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(c.length) + "\r\n\r\n";
    uint64_t left = c.length;
    char* body = nullptr;
    int length = 0;
    bool failed = false;
    while (!body && !failed) {
      char* bytes = nullptr;
      uint32_t count = 0;
      // When the socket wants no bytes, the call passes none, which lets the socket go on with the
      // bytes it holds.
      if (socket.WantsBytes()) {
        // The first read carries the response head plus body bytes up to kRead in total. With the
        // head cleared, each later read is min(kRead, left). For the 5-byte case, one read of head
        // + 5 bytes is enough.
        count = static_cast<uint32_t>(std::min<uint64_t>(kRead - response.size(), left) + response.size());
        bytes = new char[count];
        std::memcpy(bytes, response.data(), response.size());
        std::memset(bytes + response.size(), 'b', count - response.size());
        left -= count - response.size();
        response.clear();
      }
      failed = socket.ReceiveBytes(bytes, count, false, &body, &length);
    }
    EXPECT_EQ(failed, !c.fits);
    if (c.fits) {
      EXPECT_EQ(length, static_cast<int>(c.length));
      // The NUL sits in the same block, right after the body.
      EXPECT_EQ(body[length], '\0');
      // The body's block and the reads in flight.
      if (test::AllocationMeter::Available()) {
        // The peak allows the body's block plus four reads, but not a second block twice the
        // body's size.
        EXPECT_LE(meter.PeakBytes(), int64_t{c.length} + 4 * kRead);
      }
    } else {
      EXPECT_EQ(socket.GetErrorPosition(), CHttpSocket::kBodyOverLimit);
      // The refusal came before more than one read of body bytes had been fed.
      EXPECT_GT(left, uint64_t{kLimit} - kRead);
    }
    // A failed case leaves body null, and delete[] on null does nothing.
    delete[] body;
  }
}

}  // namespace
}  // namespace velmora
