/*
 * Tests how CStringSocket frames messages against scripted peers: each message is a decimal
 * length, a space and then that many bytes, as the outgoing 3 abc shows. Exchange sends one text,
 * flushes it out, then polls Receive until enough messages arrive, a call fails, or a deadline
 * passes. The tests compare the messages and error positions.
 */
#include "classes/socket/cstringsocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/net_peer.h"

namespace velmora {
namespace {

using test::ReadBytes;
using test::ScriptedPeer;
using test::Send;
using test::Sleep;

// The result of Exchange; position is set only when Receive fails.
struct Received {
  bool failed = false;
  int32_t position = 0;
  std::vector<std::string> messages;
};

// Sends `text` and collects `count` messages (or stops at a failure).
Received Exchange(CStringSocket& socket, const char* text, size_t count) {
  Received result;
  EXPECT_FALSE(socket.Send(text));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A Flush failure returns without an error position.
  while (socket.GetSendingSize() != 0) {
    if (socket.Flush()) {
      result.failed = true;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Null data means no complete message has arrived yet, so the loop sleeps and polls again.
  while (result.messages.size() < count && std::chrono::steady_clock::now() < deadline) {
    char* data = nullptr;
    int length = -1;
    if (socket.Receive(&data, &length)) {
      result.failed = true;
      result.position = socket.GetErrorPosition();
      return result;
    }
    if (data) {
      result.messages.emplace_back(data, static_cast<size_t>(length));
      // The socket hands over each message as a new[] buffer, which the caller frees.
      delete[] data;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return result;
}

TEST(CStringSocket, MessagesAreFramedByTheirLength) {
  // On the first connection, 0 followed by a space is an empty message, and 11 hello arrives in
  // two sends, so that message waits for the world part. The later connections give a cut message,
  // a negative length, a length past 32 bits, and a length with no space before the close.
  ScriptedPeer peer(
      {{ReadBytes(5), Send("0 "), Sleep(100), Send("3 abc11 hello"), Sleep(100), Send(" world")},
       {ReadBytes(5), Send("5 ab"), Sleep(50)},
       {ReadBytes(5), Send("-4 abcd")},
       {ReadBytes(5), Send("12345678901 x")},
       {ReadBytes(5), Send("4")}});
  CStringSocket socket("127.0.0.1", peer.port());
  socket.SetAsync(true);
  Received got = Exchange(socket, "abc", 3);
  EXPECT_FALSE(got.failed);
  EXPECT_EQ(got.messages, (std::vector<std::string>{"", "abc", "hello world"}));
  EXPECT_EQ(peer.Received(0), "3 abc");

  // The peer closes inside a message: what arrived is the message.
  CStringSocket cut("127.0.0.1", peer.port());
  cut.SetAsync(true);
  got = Exchange(cut, "abc", 1);
  EXPECT_EQ(got.messages, (std::vector<std::string>{"ab"}));

  // Each socket takes the next scripted connection, so these positions belong to the last three in
  // order.
  for (int position : {61, 61, 83}) {
    CStringSocket bad("127.0.0.1", peer.port());
    bad.SetAsync(true);
    got = Exchange(bad, "abc", 1);
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(got.position, position);
  }
}

TEST(CStringSocket, SendAndReceiveWaitsForTheAnswer) {
  ScriptedPeer peer({{ReadBytes(6), Sleep(100), Send("4 pong")}});
  CStringSocket socket("127.0.0.1", peer.port());
  // No SetAsync here, so SendAndReceive waits, up to this timeout, for the pong the peer sends
  // after its pause.
  socket.SetTimeout(10000);
  char* data = nullptr;
  int length = 0;
  ASSERT_FALSE(socket.SendAndReceive("ping", &data, &length));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "pong");
  delete[] data;
  EXPECT_EQ(peer.Received(0), "4 ping");
}

}  // namespace
}  // namespace velmora
