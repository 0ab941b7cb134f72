/*
 * Checks a Winsock-style socket layer built on POSIX sockets. It covers errno values turning into
 * Winsock codes, dotted addresses parsed as the C library parses them, and connect, send and
 * receive outcomes. It also covers SocketSet, which holds up to 64 distinct handles, and counted
 * start and stop calls. Calls return kSocketError on failure, with LastSocketError giving the
 * code. ScriptedPeer runs a loopback peer that follows a script and records what it received.
 */
#include "platform/net/sockets.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/net_peer.h"

namespace velmora::platform {
namespace {

using test::ReadRequest;
using test::ScriptedPeer;
using test::Send;

const Ipv4Address kLoopback = ParseDottedAddress("127.0.0.1");

// Selects until the socket is ready in one of the sets, at most ten seconds.
void WaitForOutcome(SocketHandle socket, SocketSet& writable, SocketSet& exceptional) {
  // The sets are refilled each round because a select leaves only the ready sockets in them; each
  // round waits at most 100 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    writable.Clear();
    exceptional.Clear();
    writable.Add(socket);
    exceptional.Add(socket);
    ASSERT_NE(SelectSockets(nullptr, &writable, &exceptional, 100), kSocketError);
  } while (writable.Size() + exceptional.Size() == 0 && std::chrono::steady_clock::now() < deadline);
}

// A port where nothing listens: a peer that closes its listener at once.
uint16_t ClosedPort() {
  // Once the peer has exited nothing listens on its port, so a connect there is refused.
  ScriptedPeer peer({});
  EXPECT_TRUE(peer.WaitForExit(std::chrono::seconds(10)));
  return peer.port();
}

TEST(Sockets, ErrnoValuesBecomeWinsockCodes) {
  struct Case {
    int errnoValue;
    int32_t code;
  };
  // EPIPE gives the same code as ECONNRESET, so a send to a vanished peer reads as a reset.
  for (const Case& c :
       {Case{EWOULDBLOCK, 10035}, Case{ECONNREFUSED, 10061}, Case{ECONNRESET, 10054}, Case{EPIPE, 10054},
        Case{ETIMEDOUT, 10060}, Case{EHOSTUNREACH, 10065}, Case{ENETUNREACH, 10051}, Case{EBADF, 10038},
        Case{ENOTCONN, 10057}, Case{EMFILE, 10024}, Case{EDOM, 10022}}) {
    EXPECT_EQ(SocketErrorFromErrno(c.errnoValue), c.code) << c.errnoValue;
  }
}

TEST(Sockets, DottedAddressesAreReadAsTheCLibraryReadsThem) {
  EXPECT_EQ(FormatDottedAddress(kLoopback), "127.0.0.1");
  // "127.1" puts 1 in the low 24 bits, and "0x7f" is read as hex.
  EXPECT_EQ(ParseDottedAddress("127.1"), kLoopback);
  EXPECT_EQ(ParseDottedAddress("0x7f.0.0.1"), kLoopback);
  EXPECT_EQ(ParseDottedAddress("localhost"), kNoAddress);
  EXPECT_EQ(ParseDottedAddress(""), kNoAddress);
  EXPECT_EQ(ParseDottedAddress("1.2.3.4.5"), kNoAddress);
}

TEST(Sockets, ARefusedConnectIsExceptionalNotWritableAndReportsTheRefusal) {
  const uint16_t port = ClosedPort();
  ASSERT_NE(port, 0);
  SocketHandle socket = OpenStreamSocket();
  ASSERT_NE(socket, kInvalidSocket);
  ASSERT_EQ(SetSocketNonBlocking(socket, true), 0);
  // Clearing the code first makes sure the WouldBlock checked next comes from this connect.
  SetLastSocketError(0);
  ASSERT_EQ(ConnectSocket(socket, kLoopback, port), kSocketError);
  EXPECT_EQ(LastSocketError(), SocketErrorCode::kWouldBlock);

  SocketSet writable, exceptional;
  WaitForOutcome(socket, writable, exceptional);
  // Linux reports the socket writable and readable; Winsock's answer is kept.
  EXPECT_EQ(writable.Size(), 0u);
  EXPECT_TRUE(exceptional.Contains(socket));
  SocketSet readable;
  readable.Add(socket);
  // The failed socket is not readable either; the refusal is fetched as the socket's pending
  // error.
  EXPECT_EQ(SelectSockets(&readable, nullptr, nullptr, 0), 0);
  int32_t code = -1;
  ASSERT_EQ(GetSocketPendingError(socket, &code), 0);
  EXPECT_EQ(code, SocketErrorCode::kConnectionRefused);
  EXPECT_EQ(CloseSocket(socket), 0);
}

TEST(Sockets, ABlockingConnectToAClosedPortFailsAtOnce) {
  const uint16_t port = ClosedPort();
  SocketHandle socket = OpenStreamSocket();
  EXPECT_EQ(ConnectSocket(socket, kLoopback, port), kSocketError);
  EXPECT_EQ(LastSocketError(), SocketErrorCode::kConnectionRefused);
  CloseSocket(socket);
}

TEST(Sockets, ConnectSendAndReceiveWithoutBlocking) {
  ScriptedPeer peer({{ReadRequest(), Send("pong")}});
  ASSERT_NE(peer.port(), 0);
  SocketHandle socket = OpenStreamSocket();
  ASSERT_EQ(SetSocketNonBlocking(socket, true), 0);
  EXPECT_EQ(SetSocketNoDelay(socket, true), 0);
  EXPECT_EQ(SetSocketLinger(socket, false, 0), 0);
  const int32_t connected = ConnectSocket(socket, kLoopback, peer.port());
  // On loopback the connect may finish at once; only a failure must be WouldBlock.
  if (connected == kSocketError) {
    ASSERT_EQ(LastSocketError(), SocketErrorCode::kWouldBlock);
  }

  SocketSet writable, exceptional;
  WaitForOutcome(socket, writable, exceptional);
  ASSERT_TRUE(writable.Contains(socket));
  EXPECT_EQ(exceptional.Size(), 0u);

  char buffer[16];
  // The peer answers only after reading the request, so nothing has arrived yet.
  EXPECT_EQ(ReceiveFromSocket(socket, buffer, sizeof buffer), kSocketError);
  EXPECT_EQ(LastSocketError(), SocketErrorCode::kWouldBlock);

  const std::string request = "PING / HTTP/1.1\r\n\r\n";
  ASSERT_EQ(SendToSocket(socket, request.data(), static_cast<int32_t>(request.size())),
            static_cast<int32_t>(request.size()));
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    SocketSet readable;
    readable.Add(socket);
    ASSERT_NE(SelectSockets(&readable, nullptr, nullptr, 100), kSocketError);
    if (readable.Size() == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      continue;
    }
    const int32_t got = ReceiveFromSocket(socket, buffer, sizeof buffer);
    ASSERT_NE(got, kSocketError);
    // Zero bytes means the peer closed, so everything it sent has been read.
    if (got == 0) break;
    received.append(buffer, static_cast<size_t>(got));
  }
  EXPECT_EQ(received, "pong");
  EXPECT_EQ(peer.Received(0), request);

  // The peer has gone: sending fails with a code and never raises SIGPIPE.
  int32_t sent = 0;
  // The first sends after the close may still succeed, so the loop retries up to 100 times, 5 ms
  // apart, until the reset shows.
  for (int i = 0; i < 100 && sent != kSocketError; ++i) {
    sent = SendToSocket(socket, "x", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(sent, kSocketError);
  EXPECT_EQ(LastSocketError(), SocketErrorCode::kConnectionReset);
  EXPECT_EQ(ShutdownSocket(socket), kSocketError);  // no longer connected
  EXPECT_EQ(CloseSocket(socket), 0);
}

TEST(Sockets, CallsOnAClosedHandleFailAsOnNoSocket) {
  SocketHandle socket = OpenStreamSocket();
  CloseSocket(socket);
  char byte;
  EXPECT_EQ(ReceiveFromSocket(socket, &byte, 1), kSocketError);
  EXPECT_EQ(LastSocketError(), SocketErrorCode::kNotASocket);
  SocketSet readable;
  readable.Add(socket);
  EXPECT_EQ(SelectSockets(&readable, nullptr, nullptr, 0), kSocketError);
  EXPECT_EQ(LastSocketError(), SocketErrorCode::kNotASocket);
}

TEST(Sockets, ASetHoldsSixtyFourSocketsOnce) {
  SocketSet set;
  for (SocketHandle s = 100; s < 164; ++s) EXPECT_TRUE(set.Add(s));
  // A repeated handle is accepted without taking room, while a new 65th handle or kInvalidSocket
  // is refused.
  EXPECT_TRUE(set.Add(100));  // already there
  EXPECT_FALSE(set.Add(164));
  EXPECT_FALSE(set.Add(kInvalidSocket));
  EXPECT_EQ(set.Size(), kSocketSetCapacity);
  set.Remove(100);
  EXPECT_FALSE(set.Contains(100));
  // Removing keeps the order of the rest, so slot 0 holds 101, and the freed room then takes 164.
  EXPECT_EQ(set.At(0), 101);
  EXPECT_TRUE(set.Add(164));
}

TEST(Sockets, StartAndStopAreCounted) {
  // Counted from the present value, since sockets may already have been started before this test.
  const int32_t before = SocketUsers();
  StartSockets();
  StartSockets();
  EXPECT_EQ(SocketUsers(), before + 2);
  StopSockets();
  StopSockets();
  EXPECT_EQ(SocketUsers(), before);
}

}  // namespace
}  // namespace velmora::platform
