/*
 * Checks a shared-memory request/reply channel between a server and a client that attach by the
 * same name. The server creates the block. Each client Send either goes out at once or waits in a
 * queue while a reply is pending. Update on the server answers one request through OnRequest, and
 * Update on the client takes the reply through OnReply. In these tests, Send and Update return
 * true when something was refused and false otherwise. The last tests open the block and the
 * client's event by hand to write lengths that no well-behaved peer would write.
 */
#include "classes/ipc/cprocesscommunication.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ipc/named_objects.h"

namespace velmora {
namespace {

using Messages = std::vector<std::string>;

// A server that records each request and answers with `reply` in place of it, or
// echoes the request when no reply is set.
class RecordingServer : public CProcessCommunication {
 public:
  // The size is the capacity of the block the server creates. The clients pass 0, yet a 16-byte
  // block still limits them to 12 bytes, so a client takes its limit from the existing block.
  RecordingServer(const std::string& name, uint32_t size) : CProcessCommunication(name.c_str(), size) {}
  Messages requests;
  const char* reply = nullptr;
  uint32_t replyLength = 0;

 protected:
  // This copies only min(replyLength, strlen(reply)) bytes but still reports replyLength. For "far
  // too long" (12 characters) with replyLength 13, it copies 12 bytes and claims 13, which the
  // tests use to overflow a 16-byte block.
  void OnRequest(char* data, uint32_t* length) override {
    requests.emplace_back(data, *length);
    // With no reply set, data and *length are left as received, so the client gets its own request
    // back.
    if (!reply) return;
    std::memcpy(data, reply, std::min(replyLength, static_cast<uint32_t>(std::strlen(reply))));
    *length = replyLength;
  }
};

class RecordingClient : public CProcessCommunication {
 public:
  explicit RecordingClient(const std::string& name) : CProcessCommunication(name.c_str(), 0) {}
  Messages replies;

 protected:
  void OnReply(const char* data, uint32_t length) override { replies.emplace_back(data, length); }
};

class CProcessCommunicationTest : public ::testing::Test {
 protected:
  // A channel name of this process alone, so parallel test runs never meet.
  std::string name_ = "VelmoraTest." + std::to_string(getpid()) + "." +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

// With no server to attach to, Send and Update both report a refusal, and the message is dropped
// instead of queued.
TEST_F(CProcessCommunicationTest, WithoutAServerTheClientIsUnusableAndSendsNothing) {
  RecordingClient client(name_);
  EXPECT_FALSE(client.IsUsable());
  EXPECT_TRUE(client.Send("abc", 3));
  EXPECT_TRUE(client.Update());
  EXPECT_EQ(client.GetQueuedCount(), 0u);
}

TEST_F(CProcessCommunicationTest, AServerThatLeavesTheRequestAloneEchoesIt) {
  RecordingServer server(name_, 64);
  RecordingClient client(name_);
  ASSERT_TRUE(server.IsUsable());
  ASSERT_TRUE(client.IsUsable());
  // The server side has no one to send to, so its Send is refused.
  EXPECT_TRUE(server.Send("x", 1));

  EXPECT_FALSE(server.Update());  // nothing asked yet
  EXPECT_TRUE(server.requests.empty());
  // The length 6 keeps the embedded NUL, which checks that payloads are treated as bytes, not C
  // strings.
  ASSERT_FALSE(client.Send("hello\0", 6));
  EXPECT_TRUE(client.IsReplyPending());
  // The server has not run yet, so the client has nothing to take; false here means no error, not
  // that a reply arrived.
  EXPECT_FALSE(client.Update());  // the reply is not there yet
  EXPECT_TRUE(client.replies.empty());
  EXPECT_FALSE(server.Update());
  EXPECT_EQ(server.requests, Messages{std::string("hello\0", 6)});
  EXPECT_FALSE(client.Update());
  EXPECT_EQ(client.replies, Messages{std::string("hello\0", 6)});
  EXPECT_FALSE(client.IsReplyPending());
}

// Only one request is in flight at a time. The first Send goes out and the other two wait, hence a
// queue count of 2.
TEST_F(CProcessCommunicationTest, MessagesSentWhileAReplyIsPendingGoOutOneAfterEachReplyInOrder) {
  RecordingServer server(name_, 64);
  server.reply = "ok";
  server.replyLength = 2;
  RecordingClient client(name_);
  ASSERT_FALSE(client.Send("one", 3));
  ASSERT_FALSE(client.Send("two", 3));
  ASSERT_FALSE(client.Send("three", 5));
  EXPECT_EQ(client.GetQueuedCount(), 2u);

  // Each round the server answers one request, a second server Update finds nothing new, the
  // client takes the "ok", and the next client Update sends the next queued message.
  for (size_t poll = 1; poll <= 3; ++poll) {
    server.Update();
    server.Update();  // nothing new to answer
    EXPECT_EQ(server.requests.size(), poll);
    EXPECT_FALSE(client.Update());  // takes the reply
    EXPECT_EQ(client.replies.size(), poll);
    EXPECT_FALSE(client.Update());  // sends the next message, if any
  }
  EXPECT_EQ(server.requests, (Messages{"one", "two", "three"}));
  EXPECT_EQ(client.replies, (Messages{"ok", "ok", "ok"}));
  EXPECT_FALSE(client.IsReplyPending());
  EXPECT_EQ(client.GetQueuedCount(), 0u);
}

// A 16-byte block carries at most 12 payload bytes, so 13 is refused both when idle and while the
// 12-byte message is pending.
TEST_F(CProcessCommunicationTest, AMessageThatDoesNotFitTheBlockIsRefusedAndNeverQueued) {
  RecordingServer server(name_, 16);
  RecordingClient client(name_);
  const std::string twelve(12, 'a');
  const std::string thirteen(13, 'b');
  EXPECT_TRUE(client.Send(thirteen.data(), 13));
  EXPECT_FALSE(client.IsReplyPending());
  ASSERT_FALSE(client.Send(twelve.data(), 12));
  EXPECT_TRUE(client.Send(thirteen.data(), 13));
  EXPECT_EQ(client.GetQueuedCount(), 0u);
  server.Update();
  EXPECT_EQ(server.requests, Messages{twelve});
}

TEST_F(CProcessCommunicationTest, TheServerRefusesARequestLongerThanTheBlockAndRepliesEmpty) {
  RecordingServer server(name_, 16);
  RecordingClient client(name_);
  // A client that writes past the block's end says so in the length field.
  platform::SharedMemory block;
  // Opening the server's block by name gives the test direct access to the length field that the
  // client just filled.
  ASSERT_FALSE(block.Open(name_ + "_map"));
  ASSERT_FALSE(client.Send("hi", 2));
  // Writing 13 into the first byte makes the stored length exceed the 12 bytes the block can
  // carry, so the server skips OnRequest and replies with an empty payload.
  block.data()[0] = 13;

  EXPECT_TRUE(server.Update());
  EXPECT_TRUE(server.requests.empty());
  EXPECT_FALSE(client.Update());
  EXPECT_EQ(client.replies, Messages{""});
}

TEST_F(CProcessCommunicationTest, AReplyLongerThanTheBlockIsRefusedOnBothSidesAndEndsTheTurn) {
  RecordingServer server(name_, 16);
  server.reply = "far too long";
  server.replyLength = 13;
  RecordingClient client(name_);
  ASSERT_FALSE(client.Send("a", 1));
  // OnRequest claimed 13 bytes, so the server refuses its own reply and returns true, and the
  // client receives an empty reply.
  EXPECT_TRUE(server.Update());
  EXPECT_FALSE(client.Update());
  EXPECT_EQ(client.replies, Messages{""});

  // A server that writes a length past the block is refused by the client.
  platform::SharedMemory block;
  ASSERT_FALSE(block.Open(name_ + "_map"));
  platform::NamedEvent clientEvent;
  ASSERT_FALSE(clientEvent.Open(name_ + "_client"));
  // "b" is pending and "c" waits in the queue; the server never answers "b".
  ASSERT_FALSE(client.Send("b", 1));
  ASSERT_FALSE(client.Send("c", 1));
  // Setting the first and last bytes of the length field to 0xff makes the length far larger than
  // the block, whatever the byte order.
  block.data()[0] = 0xff;
  block.data()[3] = 0xff;
  // Signalling the client's event by hand makes the client read the forged reply as if the server
  // had answered.
  clientEvent.Set();
  EXPECT_TRUE(client.Update());
  // The refused reply is not passed to OnReply (the list still holds only the earlier empty
  // reply), yet the pending turn ends.
  EXPECT_EQ(client.replies, Messages{""});
  EXPECT_FALSE(client.IsReplyPending());
  EXPECT_FALSE(client.Update());  // the next message goes out
  server.reply = nullptr;
  server.Update();
  EXPECT_EQ(server.requests.back(), "c");
}

}  // namespace
}  // namespace velmora
