// A TCP client for tests of the polled server: it connects at once (the system
// completes the connection before the server accepts it), never waits when it sends or
// reads, and lets the test poll the server between its steps.
//
//   CServerSocket server(&factory, port);
//   TcpTestClient client(port);
//   client.Send("GET /var/x HTTP/1.1\r\n\r\n");
//   ASSERT_TRUE(PollUntil([&] { server.Update(); }, [&] { return client.HasResponses(1); }));
//   EXPECT_EQ(client.Responses()[0].body, "5");
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/socket/cserversocket.h"

namespace velmora::test {

struct HttpResponse {
  std::string head;  // the status line and the headers, with their line breaks
  std::string body;
};

class TcpTestClient {
 public:
  // Connects to the address and port; connected() tells whether it worked.
  explicit TcpTestClient(uint16_t port, const std::string& address = "127.0.0.1");
  ~TcpTestClient();
  TcpTestClient(const TcpTestClient&) = delete;
  TcpTestClient& operator=(const TcpTestClient&) = delete;

  bool connected() const { return socket_ >= 0; }
  // errno of a failed connect.
  int connectError() const { return connectError_; }
  int socket() const { return socket_; }
  // Queues the bytes and sends what the connection takes now; Pump sends the rest.
  void Send(const std::string& bytes);
  // Sends what is queued and takes what has arrived, without waiting; notes when the
  // server has closed the connection.
  void Pump();
  // Sends what is queued, without waiting, and reads nothing.
  void Flush();
  void Close();
  size_t unsent() const { return outbox_.size(); }

  // Everything received so far.
  const std::string& received() const { return received_; }
  bool closedByPeer() const { return closedByPeer_; }
  // The complete responses received so far (each with a Content-Length).
  std::vector<HttpResponse> Responses() const;
  bool HasResponses(size_t count) { return Pump(), Responses().size() >= count; }

 private:
  int socket_ = -1;
  int connectError_ = 0;
  std::string outbox_;
  std::string received_;
  bool closedByPeer_ = false;
};

// A client whose socket another user of the machine (nobody, 65534) made: the calling
// thread takes that user for the moment of the socket's making. Null when the process
// may not (it does not run as root).
std::unique_ptr<TcpTestClient> ConnectAsAnotherUser(uint16_t port);

// Calls `poll` until `done` answers true; false when `timeout` passes first.
bool PollUntil(const std::function<void()>& poll, const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A server of the actors of `factory` listening on a free port (FindFreePort), which
// goes into `port`; null when none was found.
std::unique_ptr<CServerSocket> ListenOnFreePort(CActorFactory* factory, uint16_t& port);

// A port from 20000 to 32767 (below the system's range for outgoing connections),
// different for each call and each process; `tryPort` answers whether it could take it.
// 0 when 200 ports were tried in vain.
uint16_t FindFreePort(const std::function<bool(uint16_t)>& tryPort);

// Whether a listener could bind 127.0.0.1 and the port now.
bool IsPortFree(uint16_t port);

// The IPv4 addresses of this machine's interfaces other than the loopback one.
std::vector<std::string> NonLoopbackAddresses();

// A test with a server of the actors of a `Factory` on a free port.
template <typename Factory>
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = ListenOnFreePort(&factory_, port_);
    ASSERT_NE(port_, 0);
  }
  // Polls the server until `done` answers true; false after a generous limit.
  bool Poll(const std::function<bool()>& done) {
    return PollUntil([&] { server_->Update(); }, done);
  }

  Factory factory_;
  std::unique_ptr<CServerSocket> server_;
  uint16_t port_ = 0;
};

}  // namespace velmora::test
