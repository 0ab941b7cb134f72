#include "classes/socket/cserversocket.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/net/sockets.h"
#include "tests/support/tcp_test_client.h"

namespace velmora {
namespace {

using test::PollUntil;
using test::TcpTestClient;

// Echoes like the base actor and notes what happened to it.
struct ActorLog {
  std::vector<platform::SocketHandle> sockets;
  std::vector<std::string> peers;
  std::map<platform::SocketHandle, std::string> received;
  std::vector<platform::SocketHandle> deleted;
  uint64_t mostQueued = 0;
};

class RecordingActor : public CActor {
 public:
  RecordingActor(platform::SocketHandle socket, const std::string& peer, ActorLog& log)
      : CActor(socket, peer), socket_(socket), log_(log) {}
  ~RecordingActor() override { log_.deleted.push_back(socket_); }
  bool OnReceive(const char* data, int32_t length) override {
    log_.received[socket_].append(data, length);
    const bool result = CActor::OnReceive(data, length);
    log_.mostQueued = std::max(log_.mostQueued, GetQueuedSize());
    return result;
  }

 private:
  platform::SocketHandle socket_;
  ActorLog& log_;
};

class RecordingFactory : public CActorFactory {
 public:
  CActor* Create(platform::SocketHandle socket, const std::string& peer) override {
    log.sockets.push_back(socket);
    log.peers.push_back(peer);
    return new RecordingActor(socket, peer, log);
  }
  void OnRefused(const std::string& peer) override { refused.push_back(peer); }
  ActorLog log;
  std::vector<std::string> refused;
};

using CServerSocketTest = test::ServerTest<RecordingFactory>;

TEST_F(CServerSocketTest, TheBaseActorEchoesWhatArrivesInAnyNumberOfPieces) {
  TcpTestClient client(port_);
  ASSERT_TRUE(client.connected());
  client.Send("hel");
  ASSERT_TRUE(Poll([&] { return client.Pump(), client.received() == "hel"; }));
  client.Send("lo");
  ASSERT_TRUE(Poll([&] { return client.Pump(), client.received() == "hello"; }));
  EXPECT_EQ(factory_.log.peers, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(server_->GetErrorPosition(), 0);
}

TEST_F(CServerSocketTest, OneConnectionIsAcceptedPerCall) {
  std::vector<std::unique_ptr<TcpTestClient>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(std::make_unique<TcpTestClient>(port_));
  for (size_t accepted = 1; accepted <= 3; ++accepted) {
    // The listener may be seen ready a little after the connection is made.
    ASSERT_TRUE(Poll([&] { return server_->GetActorCount() >= accepted; }));
    EXPECT_EQ(server_->GetActorCount(), accepted);
  }
}

TEST_F(CServerSocketTest, DataAndCloseAreHandledInOneCallAndTheActorIsDeletedInALaterOne) {
  TcpTestClient client(port_);
  ASSERT_TRUE(Poll([&] { return server_->GetActorCount() == 1; }));
  client.Send("bye");
  client.Close();
  ASSERT_TRUE(Poll([&] { return !factory_.log.received.empty(); }));
  EXPECT_EQ(factory_.log.received.begin()->second, "bye");
  ASSERT_TRUE(Poll([&] { return server_->GetActorCount() == 0; }));
  EXPECT_EQ(factory_.log.deleted.size(), 1u);
}

TEST_F(CServerSocketTest, PastSixtyThreeConnectionsTheLastInSocketOrderWaitForALaterCall) {
  std::vector<std::unique_ptr<TcpTestClient>> clients;
  for (int i = 0; i < 70; ++i) {
    clients.push_back(std::make_unique<TcpTestClient>(port_));
    ASSERT_TRUE(clients.back()->connected());
    ASSERT_TRUE(Poll([&] { return server_->GetActorCount() == clients.size(); }));
  }
  for (auto& client : clients) client->Send("x");
  // Every byte has arrived before the one call that is looked at.
  ASSERT_TRUE(PollUntil([] {},
                        [&] {
                          std::vector<pollfd> sockets;
                          for (platform::SocketHandle socket : factory_.log.sockets)
                            sockets.push_back({socket, POLLIN, 0});
                          return ::poll(sockets.data(), sockets.size(), 0) ==
                                 static_cast<int>(sockets.size());
                        }));
  server_->Update();
  // The listener has the first place of the set; 63 connections fit beside it.
  ASSERT_EQ(factory_.log.received.size(), 63u);
  const platform::SocketHandle lastServed = factory_.log.received.rbegin()->first;
  for (const auto& [socket, bytes] : factory_.log.received) EXPECT_LE(socket, lastServed);
  // They stay unwatched while the connections before them are open.
  for (int poll = 0; poll < 10; ++poll) server_->Update();
  EXPECT_EQ(factory_.log.received.size(), 63u);
  for (int i = 0; i < 7; ++i) clients[i]->Close();
  ASSERT_TRUE(Poll([&] { return factory_.log.received.size() == 70; }));
  size_t later = 0;
  for (const auto& [socket, bytes] : factory_.log.received) later += socket > lastServed;
  EXPECT_EQ(later, 7u);
}

TEST_F(CServerSocketTest, AConnectionWithoutProgressIsClosedAfterTheIdleLimit) {
  platform::ScopedFakeClock clock;
  TcpTestClient idle(port_);
  ASSERT_TRUE(Poll([&] { return server_->GetActorCount() == 1; }));
  clock.Advance(CServerSocket::kIdleLimit - 1);
  server_->Update();
  EXPECT_EQ(server_->GetActorCount(), 1u);
  TcpTestClient busy(port_);
  ASSERT_TRUE(Poll([&] { return server_->GetActorCount() == 2; }));
  clock.Advance(1);
  server_->Update();
  EXPECT_EQ(server_->GetActorCount(), 1u);
  ASSERT_TRUE(PollUntil([&] { server_->Update(); }, [&] { return idle.Pump(), idle.closedByPeer(); }));
  busy.Send("ping");
  ASSERT_TRUE(Poll([&] { return busy.Pump(), busy.received() == "ping"; }));
  clock.Advance(CServerSocket::kIdleLimit - 1);
  server_->Update();
  EXPECT_EQ(server_->GetActorCount(), 1u);
}

TEST_F(CServerSocketTest, APeerThatLeavesItsAnswersUnreadIsNotReadFromPastTheOutputLimit) {
  TcpTestClient client(port_);
  ASSERT_TRUE(Poll([&] { return server_->GetActorCount() == 1; }));
  // The client never reads: once the system's buffers are full, the echoes pile up in
  // the actor until it stops reading.
  const std::string block(1 << 20, 'z');
  ASSERT_TRUE(Poll([&] {
    if (client.unsent() < block.size()) client.Send(block);
    client.Flush();
    return factory_.log.mostQueued >= CServerSocket::kOutputLimit;
  }));
  // Then the actor stays near the limit (one read of 4095 bytes may pass it), and the
  // client's bytes wait on its side.
  const size_t received = factory_.log.received.begin()->second.size();
  for (int poll = 0; poll < 1000; ++poll) {
    if (client.unsent() < block.size()) client.Send(block);
    client.Flush();
    server_->Update();
  }
  EXPECT_EQ(factory_.log.received.begin()->second.size(), received);
  EXPECT_LT(factory_.log.mostQueued, CServerSocket::kOutputLimit + 4096);
}

// Every user of the machine reaches the loopback interface: a connection whose socket
// another user made is closed at accept, and the factory hears of it.
TEST_F(CServerSocketTest, AConnectionFromAnotherUserOfTheMachineIsRefusedAtAccept) {
  std::unique_ptr<TcpTestClient> stranger = test::ConnectAsAnotherUser(port_);
  if (!stranger) GTEST_SKIP() << "only root can make a socket as another user";
  ASSERT_TRUE(stranger->connected());
  stranger->Send("let me in");
  ASSERT_TRUE(Poll([&] { return stranger->Pump(), stranger->closedByPeer(); }));
  EXPECT_EQ(stranger->received(), "");
  EXPECT_EQ(factory_.refused, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(server_->GetActorCount(), 0u);
  // The user the server runs as is served as before.
  TcpTestClient own(port_);
  own.Send("hello");
  ASSERT_TRUE(Poll([&] { return own.Pump(), own.received() == "hello"; }));
  EXPECT_EQ(factory_.log.peers, std::vector<std::string>{"127.0.0.1"});
}

TEST_F(CServerSocketTest, ItListensOnTheLoopbackInterfaceOnly) {
  const std::vector<std::string> addresses = test::NonLoopbackAddresses();
  if (addresses.empty()) GTEST_SKIP() << "this machine has no other interface";
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    TcpTestClient outside(port_, address);
    EXPECT_FALSE(outside.connected());
    EXPECT_EQ(outside.connectError(), ECONNREFUSED);
  }
  server_->Update();
  EXPECT_EQ(server_->GetActorCount(), 0u);
}

TEST_F(CServerSocketTest, AFailedListenerIsRetriedOnTheNextCall) {
  // A second server on the same port cannot bind until the first one has gone.
  RecordingFactory otherFactory;
  CServerSocket second(&otherFactory, port_);
  EXPECT_TRUE(second.Update());
  EXPECT_FALSE(second.IsListening());
  EXPECT_EQ(second.GetErrorPosition(), 203);
  EXPECT_EQ(second.GetErrorCode(), platform::SocketErrorCode::kAddressInUse);
  server_.reset();
  second.Update();
  EXPECT_TRUE(second.IsListening());
  TcpTestClient client(port_);
  ASSERT_TRUE(PollUntil([&] { second.Update(); }, [&] { return second.GetActorCount() == 1; }));
}

}  // namespace
}  // namespace velmora
