/*
 * Drives CClientSocket against local scripted peers, a fake name lookup and a fake clock and
 * sleep. The checks cover the connect state (0 idle, 1 connecting, 2 connected), queued, sent and
 * received byte counts, and the error position and error code left after each failure. They also
 * cover how the receive buffer grows and the count of sockets-layer users. Eventually retries a
 * step until it holds or ten seconds pass. Copy builds the heap buffers handed to Send and Queue,
 * which the tests never delete afterwards. Exchange flushes the queue and then returns the first
 * bytes of the reply.
 */
#include "classes/socket/cclientsocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/sleep/sleep.h"
#include "tests/support/net_peer.h"

namespace velmora {
namespace {

using platform::SocketErrorCode::kConnectionRefused;
using platform::SocketErrorCode::kHostNotFound;
using platform::SocketErrorCode::kWouldBlock;
using test::ReadRequest;
using test::ScriptedPeer;
using test::Send;
using test::Sleep;

// Calls `step` every millisecond until it returns true, at most ten seconds.
template <typename Step>
bool Eventually(Step step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!step()) {
    // The step runs before the deadline test, so a step that holds at once returns true. The loop
    // makes up to about ten thousand one-millisecond tries.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

char* Copy(const std::string& text) {
  // The buffer is exactly text.size() bytes with no terminator, so each length passed with it must
  // match: "GET / HTTP/1.1\r\n" is 16.
  char* buffer = new char[text.size()];
  std::memcpy(buffer, text.data(), text.size());
  return buffer;
}

// Sends everything queued and waits for the first bytes of the answer.
std::string Exchange(CClientSocket& socket) {
  // Flush returns true on failure, as the refused-connect test shows, so this waits for a flush
  // that neither fails nor leaves bytes queued.
  EXPECT_TRUE(Eventually([&] { return !socket.Flush() && socket.GetSendingSize() == 0; }));
  std::string received;
  EXPECT_TRUE(Eventually([&] {
    char* data = nullptr;
    int length = 0;
    EXPECT_FALSE(socket.Receive(&data, &length));
    // A call that does not fail but gives no buffer means nothing has arrived yet, so polling goes
    // on.
    if (!data) return false;
    received.assign(data, static_cast<size_t>(length));
    // The caller owns each returned buffer and frees it with delete[].
    delete[] data;
    return true;
  }));
  return received;
}

uint16_t ClosedPort() {
  // A peer with an empty script accepts nothing more. Once it has exited, its port refuses
  // connects.
  ScriptedPeer peer({});
  EXPECT_TRUE(peer.WaitForExit(std::chrono::seconds(10)));
  return peer.port();
}

TEST(CClientSocket, AsynchronousSocketConnectsSendsAndReceivesWithoutBlocking) {
  ScriptedPeer peer({{ReadRequest(), Send("answer")}});
  CClientSocket socket("127.0.0.1", peer.port());
  socket.SetAsync(true);
  EXPECT_EQ(socket.GetConnectState(), 0);
  socket.Queue(Copy("GET / HTTP/1.1\r\n"), 16);
  // Send also starts the connect and returns false because nothing has failed yet.
  EXPECT_FALSE(socket.Send(Copy("\r\n"), 2));
  EXPECT_NE(socket.GetConnectState(), 0);
  EXPECT_EQ(socket.GetSendingSize(), 18u);  // nothing goes out before the connect is seen
  EXPECT_EQ(socket.GetTransferredSize(), 0u);

  EXPECT_EQ(Exchange(socket), "answer");
  EXPECT_EQ(socket.GetConnectState(), 2);
  // Both directions are counted: 16 + 2 bytes sent plus the 6-byte answer.
  EXPECT_EQ(socket.GetTransferredSize(), 18u + 6u);
  EXPECT_EQ(peer.Received(0), "GET / HTTP/1.1\r\n\r\n");

  // The peer closes: a successful receive with no buffer, and no connection.
  char* data = reinterpret_cast<char*>(1);
  // Both outputs are preset to values Receive would never return, so the checks below prove it
  // wrote null and 0.
  int length = -1;
  ASSERT_TRUE(Eventually([&] {
    EXPECT_FALSE(socket.Receive(&data, &length));
    return socket.GetConnectState() == 0;
  }));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0);
}

TEST(CClientSocket, NothingYetIsNoFailureAndReceivingUnconnectedFailsWithoutClosing) {
  CClientSocket idle("127.0.0.1", 1);
  char* data = nullptr;
  // Receive on a socket that never connected reports failure, and it accepts a null length
  // pointer.
  EXPECT_TRUE(idle.Receive(&data, nullptr));
  EXPECT_EQ(idle.GetErrorPosition(), 358);
  EXPECT_EQ(idle.GetErrorCode(), 0);

  ScriptedPeer peer({{ReadRequest(), Sleep(200), Send("late")}});
  CClientSocket socket("127.0.0.1", peer.port());
  socket.SetAsync(true);
  socket.Send(Copy("X / HTTP/1.1\r\n\r\n"), 16);
  ASSERT_TRUE(Eventually([&] { return !socket.Flush() && socket.GetSendingSize() == 0; }));
  // A sentinel shows that Receive leaves the length unwritten when no data is ready.
  int length = -7;
  EXPECT_FALSE(socket.Receive(&data, &length));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, -7);  // not written
  EXPECT_EQ(socket.GetErrorPosition(), 412);
  EXPECT_EQ(socket.GetErrorCode(), kWouldBlock);
  EXPECT_EQ(socket.GetConnectState(), 2);
}

TEST(CClientSocket, AFullReadDoublesTheNextRead) {
  ScriptedPeer peer(
      {{ReadRequest(), Send(std::string(4095, 'a')), Sleep(300), Send(std::string(9000, 'b'))}});
  CClientSocket socket("127.0.0.1", peer.port());
  socket.SetAsync(true);
  socket.Queue(Copy("R / HTTP/1.1\r\n\r\n"), 16);
  EXPECT_EQ(Exchange(socket).size(), 4095u);
  // Without this wait the second read could come back short and the doubling would not be seen.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // all of the 9000 bytes are there
  // The first read filled its 4095-byte buffer, so this read is doubled to 8190 bytes.
  EXPECT_EQ(Exchange(socket), std::string(8190, 'b'));
  // The remainder: 9000 - 8190 = 810.
  EXPECT_EQ(Exchange(socket), std::string(810, 'b'));
}

TEST(CClientSocket, ARefusedConnectFailsAtPosition289WithTheRefusalAndKeepsTheQueue) {
  CClientSocket socket("127.0.0.1", ClosedPort());
  socket.SetAsync(true);
  // With an async socket the refusal is not known when Send returns, so Send reports no failure.
  bool failed = socket.Send(Copy("hello"), 5);
  EXPECT_FALSE(failed);
  EXPECT_EQ(socket.GetConnectState(), 1);
  ASSERT_TRUE(Eventually([&] { return socket.Flush(); }));
  EXPECT_EQ(socket.GetErrorPosition(), 289);
  EXPECT_EQ(socket.GetErrorCode(), kConnectionRefused);
  EXPECT_EQ(socket.GetConnectState(), 0);
  // The failed connect drops the connection but keeps the 5 queued bytes.
  EXPECT_EQ(socket.GetSendingSize(), 5u);
}

TEST(CClientSocket, NamesAreLookedUpWithoutBlockingAndAnUnknownNameFailsAt111) {
  ScriptedPeer peer({{ReadRequest(), Send("named")}});
  platform::ScopedFakeNameLookup names;
  names.AddHost("peer.test", platform::ParseDottedAddress("127.0.0.1"));
  names.SetPendingPolls(3);

  CClientSocket socket("peer.test", peer.port());
  socket.SetAsync(true);
  for (int i = 0; i < 3; ++i) {
    // While the lookup is pending, no connect starts and Flush does not fail.
    EXPECT_FALSE(socket.Flush());  // the lookup runs
    EXPECT_EQ(socket.GetConnectState(), 0);
  }
  socket.Queue(Copy("N / HTTP/1.1\r\n\r\n"), 16);
  EXPECT_EQ(Exchange(socket), "named");

  CClientSocket unknown("nowhere.test", 80);
  unknown.SetAsync(true);
  bool failed = false;
  ASSERT_TRUE(Eventually([&] {
    failed = unknown.Send(Copy("x"), 1);
    return failed || unknown.GetConnectState() != 0;
  }));
  // The pending-poll count also applies to the unknown name. Three Sends pass while the lookup is
  // pending, and the fourth fails, giving four queued bytes.
  EXPECT_TRUE(failed);
  EXPECT_EQ(unknown.GetErrorPosition(), 111);
  EXPECT_EQ(unknown.GetErrorCode(), kHostNotFound);
  EXPECT_EQ(unknown.GetSendingSize(), 4u);  // every try queued one more byte
  // A single lookup is made for the name, although Send was called four times.
  EXPECT_EQ(names.asked().at("nowhere.test"), 1u);
}

TEST(CClientSocket, ADottedAddressNeverReachesTheNameService) {
  platform::ScopedFakeNameLookup names;
  CClientSocket socket("127.0.0.1", ClosedPort());
  socket.SetAsync(true);
  socket.Flush();
  EXPECT_TRUE(names.asked().empty());
}

TEST(CClientSocket, BlockingTimeOutsEndWaitsForTheNameAndForData) {
  platform::ScopedFakeClock clock;
  platform::ScopedFakeSleep sleep(&clock);
  platform::ScopedFakeNameLookup names;
  names.SetPendingPolls(1000000);
  CClientSocket slowName("slow.test", 80);
  slowName.SetTimeout(50);
  // Without SetAsync, Send blocks until the 50 timeout ends the wait for the name. That failure
  // carries error code 0.
  EXPECT_TRUE(slowName.Send(Copy("x"), 1));
  EXPECT_EQ(slowName.GetErrorPosition(), 174);
  EXPECT_EQ(slowName.GetErrorCode(), 0);
  EXPECT_GE(sleep.total(), 50u);

  ScriptedPeer peer({{ReadRequest(), Sleep(2000)}});
  CClientSocket silent("127.0.0.1", peer.port());
  silent.SetTimeout(50);
  // A blocking Send returns only after the whole queue has gone out.
  EXPECT_FALSE(silent.Send(Copy("S / HTTP/1.1\r\n\r\n"), 16));
  EXPECT_EQ(silent.GetSendingSize(), 0u);
  char* data = nullptr;
  // The silent peer makes the blocking Receive time out. The timeout is a failure with no buffer
  // and it closes the connection.
  EXPECT_TRUE(silent.Receive(&data, nullptr));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(silent.GetErrorPosition(), 374);
  EXPECT_EQ(silent.GetConnectState(), 0);
}

TEST(CClientSocket, EverySocketHoldsTheSocketsLayerWhileItLives) {
  const int32_t before = platform::SocketUsers();
  {
    CClientSocket a("127.0.0.1", 1);
    CClientSocket b("127.0.0.1", 1);
    // Each socket counts as a user from construction, even though neither one connects, and
    // destruction releases it.
    EXPECT_EQ(platform::SocketUsers(), before + 2);
  }
  EXPECT_EQ(platform::SocketUsers(), before);
}

}  // namespace
}  // namespace velmora
