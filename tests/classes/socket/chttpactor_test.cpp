/*
 * Runs CHttpActor, the server-side HTTP request handler, inside a listening CServerSocket. Real
 * TCP clients send raw bytes while the tests call Update to drive the server. Each connection gets
 * an actor from a factory. The echo actors write each call, with its path, headers or body, into a
 * vector owned by the factory and answer with the path or the body. Tests can therefore compare
 * what the actor saw with the responses the client parsed. The cases cover requests split across
 * reads, pipelining, header folding and replacement, refused requests that close the connection,
 * requests exactly at each limit and the fixed response head. They also cover back-pressure once
 * queued output passes the output limit, and closing a connection that only trickles bytes.
 */
#include "classes/socket/chttpactor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "classes/socket/cserversocket.h"
#include "platform/clock/clock.h"
#include "platform/localtime/local_time.h"
#include "tests/support/tcp_test_client.h"

namespace velmora {
namespace {

using test::PollUntil;
using test::TcpTestClient;
using Calls = std::vector<std::string>;
using namespace std::string_literals;

// Answers each request with the path (GET) or the body (POST) and notes the call.
class EchoHttpActor : public CHttpActor {
 public:
  // Actors write into the factory's vector by reference, so the factory must outlive every actor
  // it creates.
  EchoHttpActor(platform::SocketHandle socket, const std::string& peer, Calls& calls)
      : CHttpActor(socket, peer), calls_(calls) {}

 protected:
  void OnGet(const std::string& path) override {
    std::string call = "GET " + path;
    // The expected strings show the header names lower-cased and in sorted order, with leading
    // blanks and tabs trimmed from each value.
    for (const auto& [name, value] : GetHeaders()) call += " [" + name + "=" + value + "]";
    calls_.push_back(call);
    RespondOk(path.data(), static_cast<uint32_t>(path.size()));
  }
  void OnPost(const std::string& path, const char* body, int32_t length) override {
    // The actor supplies a NUL one past the body, even when the body is empty, and this checks it.
    EXPECT_EQ(body[length], 0);
    // The length is given explicitly so a body with embedded NULs is kept whole.
    calls_.push_back("POST " + path + " " + std::string(body, length));
    RespondOk(body, static_cast<uint32_t>(length));
  }

 private:
  Calls& calls_;
};

class EchoHttpFactory : public CActorFactory {
 public:
  CActor* Create(platform::SocketHandle socket, const std::string& peer) override {
    return new EchoHttpActor(socket, peer, calls);
  }
  Calls calls;
};

class CHttpActorTest : public test::ServerTest<EchoHttpFactory> {
 protected:
  // Sends the bytes on a new connection and waits for `count` responses.
  std::vector<test::HttpResponse> Exchange(const std::string& bytes, size_t count = 1) {
    // Each call opens its own connection. On failure, the bytes received so far are printed.
    TcpTestClient client(port_);
    client.Send(bytes);
    EXPECT_TRUE(Poll([&] { return client.HasResponses(count); })) << client.received();
    return client.Responses();
  }
};

TEST_F(CHttpActorTest, ARequestSplitAnywhereIsAnsweredOnceItsEmptyLineArrives) {
  const std::string request = "GET /a/b?c HTTP/1.1\r\nX-One:  1\r\nX-Two:\t2\r\n\r\n";
  TcpTestClient client(port_);
  // Every byte except the final line feed is sent, one at a time.
  for (size_t i = 0; i + 1 < request.size(); ++i) {
    client.Send(request.substr(i, 1));
    // A few Updates after each byte let the server read every piece before the next one arrives.
    for (int poll = 0; poll < 3; ++poll) server_->Update();
  }
  client.Pump();
  EXPECT_TRUE(client.received().empty());
  EXPECT_TRUE(factory_.calls.empty());
  client.Send("\n");
  ASSERT_TRUE(Poll([&] { return client.HasResponses(1); }));
  // The leading spaces in "  1" and the tab in "\t2" are trimmed, and the query string stays part
  // of the path.
  EXPECT_EQ(factory_.calls, Calls{"GET /a/b?c [x-one=1] [x-two=2]"});
  EXPECT_EQ(client.Responses()[0].body, "/a/b?c");
}

TEST_F(CHttpActorTest, PipelinedRequestsAreAllAnsweredInOrder) {
  // The methods are matched without regard to case, and so is Content-Length. The "s" literal
  // keeps the NUL inside the body "ab\0cd". HTTP/1.0 is accepted. A zero-length POST gives an
  // empty body, which leaves a trailing space in the recorded call.
  const auto responses = Exchange(
      "GET /first HTTP/1.1\r\n\r\npost /second HTTP/1.1\r\nContent-Length: 5\r\n\r\nab\0cdget /third "
      "HTTP/1.0\r\n\r\n"
      "POST /empty HTTP/1.1\r\ncontent-length: 0\r\n\r\n"s,
      4);
  ASSERT_EQ(responses.size(), 4u);
  EXPECT_EQ(factory_.calls,
            (Calls{"GET /first", std::string("POST /second ab\0cd", 18), "GET /third", "POST /empty "}));
  EXPECT_EQ(responses[1].body, std::string("ab\0cd", 5));
}

// Answers every GET with 3 MiB and notes how much waited to be sent at the most.
class LargeAnswerActor : public CHttpActor {
 public:
  LargeAnswerActor(platform::SocketHandle socket, const std::string& peer, int& calls, uint64_t& mostQueued)
      : CHttpActor(socket, peer), calls_(calls), mostQueued_(mostQueued) {}

 protected:
  void OnGet(const std::string&) override {
    // The 3 MiB answer is built once and shared by every actor and every call.
    static const std::string answer(3 << 20, 'a');
    ++calls_;
    RespondOk(answer.data(), static_cast<uint32_t>(answer.size()));
    // The size is read right after queuing the answer, which is the highest point the queue
    // reaches for that request.
    mostQueued_ = std::max(mostQueued_, GetQueuedSize());
  }
  void OnPost(const std::string&, const char*, int32_t) override {}

 private:
  int& calls_;
  uint64_t& mostQueued_;
};

class LargeAnswerFactory : public CActorFactory {
 public:
  CActor* Create(platform::SocketHandle socket, const std::string& peer) override {
    return new LargeAnswerActor(socket, peer, calls, mostQueued);
  }
  int calls = 0;
  uint64_t mostQueued = 0;
};

// Requests pipelined by a peer that reads nothing wait while the answers queued pass
// the output limit, instead of being answered all at once; they are answered, in
// order, as the peer takes the answers.
TEST(CHttpActorOutputLimit, PipelinedRequestsWaitWhileTheAnswersPassTheOutputLimit) {
  LargeAnswerFactory factory;
  uint16_t port = 0;
  std::unique_ptr<CServerSocket> server = test::ListenOnFreePort(&factory, port);
  ASSERT_NE(port, 0);
  // 12 answers of 3 MiB each make 36 MiB.
  constexpr int kRequests = 12;  // 36 MiB of answers, more than the system buffers hold
  std::string requests;
  for (int i = 0; i < kRequests; ++i) requests += "GET /" + std::to_string(i) + " HTTP/1.1\r\n\r\n";
  TcpTestClient client(port);
  client.Send(requests);
  // The client sends its requests but never reads, so the answers pile up on the server side.
  for (int poll = 0; poll < 200; ++poll) {
    client.Flush();
    server->Update();
  }
  EXPECT_GT(factory.calls, 0);
  // Only some requests are handled while the peer reads nothing.
  EXPECT_LT(factory.calls, kRequests);
  // The bound allows the output limit to be passed by at most one 3 MiB answer plus a 4096-byte
  // margin.
  EXPECT_LT(factory.mostQueued, CServerSocket::kOutputLimit + (3u << 20) + 4096);
  // 12 × 3,145,728 = 37,748,736 bytes expected in all.
  const size_t all = size_t{kRequests} * (3u << 20);
  // A generous outer limit: the client takes the answers a read at a time.
  ASSERT_TRUE(PollUntil([&] { server->Update(); },
                        [&] { return client.Pump(), client.received().size() >= all; },
                        std::chrono::seconds(120)));
  EXPECT_EQ(client.Responses().size(), size_t{kRequests});
  EXPECT_EQ(factory.calls, kRequests);
}

TEST_F(CHttpActorTest, ContinuationLinesJoinTheLineBeforeAndALaterHeaderReplacesAnEarlierOne) {
  Exchange("GET / HTTP/1.1\r\nX-A: one\r\n \t two\r\nx-b: 1\r\nX-B: 2\r\nno colon\r\n\r\n");
  // The continuation line is joined without its blanks, giving "onetwo". The second x-b replaces
  // the first. A line with no colon becomes a name with an empty value.
  EXPECT_EQ(factory_.calls, Calls{"GET / [no colon=] [x-a=onetwo] [x-b=2]"});
}

TEST_F(CHttpActorTest, ABodyArrivesInPiecesUpToItsLength) {
  TcpTestClient client(port_);
  client.Send("POST /lua/f HTTP/1.1\r\nContent-Length: 10\r\n\r\n01234");
  for (int poll = 0; poll < 5; ++poll) server_->Update();
  // Five of the ten body bytes are not enough to dispatch the request.
  EXPECT_TRUE(factory_.calls.empty());
  client.Send("56789GET /next HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(Poll([&] { return client.HasResponses(2); }));
  EXPECT_EQ(factory_.calls, (Calls{"POST /lua/f 0123456789", "GET /next"}));
}

TEST_F(CHttpActorTest, RefusedRequestsGetAnErrorAndTheConnectionIsClosed) {
  struct Case {
    std::string request;
    const char* status;
  };
  const std::string port = std::to_string(port_);
  // "GET /" plus this many characters makes the request line longer than kMaxRequestLine.
  const std::string longest(CHttpActor::kMaxRequestLine, 'a');
  std::string manyHeaders;
  // The loop runs from 0 through kMaxHeaderLines, making one header line more than the limit.
  for (size_t i = 0; i <= CHttpActor::kMaxHeaderLines; ++i)
    manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  // Each refusal has its own status. An unknown or overlong method gives 501. A CR without LF, a
  // continuation before any header, or a NUL in the path gives 400. Over-long lines, including one
  // made long by a continuation, give 414 or 431. A missing length gives 411, a non-numeric or
  // negative length gives 400, and a length over 1 MiB, even one that overflows, gives 413. A Host
  // or Origin naming another host or port, or Origin "null", gives 403.
  const std::vector<Case> cases = {
      {"PUT / HTTP/1.1\r\n\r\n", "501 Not Implemented"},
      {"GETTINGTHEREALLYLONGMETHOD / HTTP/1.1\r\n\r\n", "501 Not Implemented"},
      {"GET / HTTP/1.1\rX\r\n\r\n", "400 Bad Request"},
      {"GET / HTTP/1.1\r\nHost: x\rY\r\n\r\n", "400 Bad Request"},
      {"GET / HTTP/1.1\r\n folded\r\n\r\n", "400 Bad Request"},
      {"GET /\0 HTTP/1.1\r\n\r\n"s, "400 Bad Request"},
      {"GET /" + longest + " HTTP/1.1\r\n\r\n", "414 URI Too Long"},
      {"GET / HTTP/1.1\r\nX: " + std::string(CHttpActor::kMaxHeaderLine, 'h') + "\r\n\r\n",
       "431 Request Header Fields Too Large"},
      {"GET / HTTP/1.1\r\nX: a\r\n " + std::string(CHttpActor::kMaxHeaderLine, 'h') + "\r\n\r\n",
       "431 Request Header Fields Too Large"},
      {"GET / HTTP/1.1\r\n" + manyHeaders + "\r\n", "431 Request Header Fields Too Large"},
      {"POST / HTTP/1.1\r\n\r\n", "411 Length Required"},
      {"POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n", "400 Bad Request"},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "400 Bad Request"},
      {"POST / HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", "413 Payload Too Large"},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", "413 Payload Too Large"},
      {"GET / HTTP/1.1\r\nHost: attacker.example:" + port + "\r\n\r\n", "403 Forbidden"},
      {"POST / HTTP/1.1\r\nOrigin: http://attacker.example\r\nContent-Length: 0\r\n\r\n", "403 Forbidden"},
      {"POST / HTTP/1.1\r\nOrigin: http://127.0.0.1:1\r\nContent-Length: 0\r\n\r\n", "403 Forbidden"},
      {"POST / HTTP/1.1\r\nOrigin: null\r\nContent-Length: 0\r\n\r\n", "403 Forbidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 60));
    TcpTestClient client(port_);
    // A good request after the bad one is never answered.
    client.Send(c.request + "GET /after HTTP/1.1\r\n\r\n");
    // Each case waits until the server closes the connection.
    ASSERT_TRUE(Poll([&] { return client.Pump(), client.closedByPeer(); }));
    const auto responses = client.Responses();
    ASSERT_EQ(responses.size(), 1u) << client.received();
    EXPECT_EQ(responses[0].head.substr(0, responses[0].head.find("\r\n")),
              std::string("HTTP/1.1 ") + c.status);
    EXPECT_NE(responses[0].head.find("\r\nConnection: close\r\n"), std::string::npos);
    // The body repeats the status text.
    EXPECT_EQ(responses[0].body, c.status);
  }
  EXPECT_TRUE(factory_.calls.empty());
  // Every refused connection has had its actor removed.
  EXPECT_EQ(server_->GetActorCount(), 0u);
}

TEST_F(CHttpActorTest, RequestsAtTheLimitsAndFromThisMachinesOwnNamesAreServed) {
  const std::string port = std::to_string(port_);
  // The request line: method, space, path, space, version.
  const std::string path = "/" + std::string(CHttpActor::kMaxRequestLine - 3 - 1 - 1 - 1 - 8, 'p');
  std::string headers;
  for (size_t i = 1; i < CHttpActor::kMaxHeaderLines; ++i) headers += "X-" + std::to_string(i) + ": 1\r\n";
  // "X: " plus kMaxHeaderLine - 3 characters makes a header line exactly at the limit.
  headers += "X: " + std::string(CHttpActor::kMaxHeaderLine - 3, 'h') + "\r\n";
  const std::string body(CHttpActor::kMaxBody, 'b');
  const auto responses = Exchange(
      "GET " + path + " HTTP/1.1\r\n" + headers + "\r\n" +
          "POST /big HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
          "GET /1 HTTP/1.1\r\nHost: LOCALHOST:" + port + "\r\nOrigin: http://localhost:" + port + "\r\n\r\n" +
          "GET /2 HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://127.0.0.1:" + port + "\r\n\r\n",
      4);
  ASSERT_EQ(responses.size(), 4u);
  EXPECT_EQ(responses[0].body, path);
  EXPECT_EQ(responses[1].body.size(), body.size());
  EXPECT_EQ(responses[3].body, "/2");
}

TEST_F(CHttpActorTest, TheResponseHeadFollowsTheFixedFormat) {
  // 2000-01-01 09:05:03 UTC, a Saturday.
  platform::ScopedFakeCalendar calendar(946717503);
  const auto responses = Exchange("GET /ab HTTP/1.1\r\n\r\n");
  ASSERT_EQ(responses.size(), 1u);
  // The body "/ab" gives Content-Length 3. The Date has a two-digit day, minute and second, while
  // the hour has no leading zero.
  EXPECT_EQ(responses[0].head,
            "HTTP/1.1 200 OK\r\nDate: Sat, 01 Jan 2000 9:05:03 GMT\r\nConnection: Keep-Alive\r\n"
            "Content-Type: text/html\r\nContent-Length: 3\r\n\r\n");
}

TEST_F(CHttpActorTest, ATricklingRequestIsNoProgressAndLosesItsConnectionAtTheIdleLimit) {
  platform::ScopedFakeClock clock;
  TcpTestClient client(port_);
  ASSERT_TRUE(Poll([&] { return server_->GetActorCount() == 1; }));
  // The 20 bytes arrive a tenth of the idle limit apart, so two idle limits of fake time pass
  // without a complete request.
  for (char byte : std::string("GET / HTTP/1.1\r\nX: 1")) {
    client.Send(std::string(1, byte));
    clock.Advance(CServerSocket::kIdleLimit / 10);
    for (int poll = 0; poll < 3; ++poll) server_->Update();
  }
  ASSERT_TRUE(Poll([&] { return client.Pump(), client.closedByPeer(); }));
  // The trickled request is closed with no response at all, unlike a refused request.
  EXPECT_TRUE(client.received().empty());
  EXPECT_TRUE(factory_.calls.empty());
}

}  // namespace
}  // namespace velmora
