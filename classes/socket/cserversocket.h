// A polled TCP server: listens on one port of the loopback interface, accepts one
// connection per poll and hands each to an actor made by its factory, which speaks
// the protocol. Everything happens in Update, which the engine calls once per frame;
// no call waits.
//
// Answers that a connection's actor queues in a pass are sent in the same pass, as
// far as the connection takes them.
//
// The server listens on 127.0.0.1 only, since its one use, the debug server, runs
// whatever Lua its requests post; a connection from any other address, or from
// another user of the machine (every user reaches the loopback interface), is closed
// at once. A connection that makes no progress for kIdleLimit milliseconds is closed,
// and one whose peer leaves more than kOutputLimit bytes unread is not read from, and
// its requests already received are not answered, until it has taken them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "classes/socket/cactor.h"
#include "platform/net/sockets.h"

namespace velmora {

class CServerSocket {
 public:
  static constexpr uint32_t kIdleLimit = 30000;
  static constexpr uint64_t kOutputLimit = CActor::kOutputLimit;

  // The factory is not owned. Nothing listens before the first Update.
  CServerSocket(CActorFactory* factory, uint16_t port);
  virtual ~CServerSocket();
  CServerSocket(const CServerSocket&) = delete;
  CServerSocket& operator=(const CServerSocket&) = delete;

  // Listens when not listening yet, then one pass of accept, receive and send. True on
  // failure (the listener and every connection are closed, and the next call starts
  // again) and when nothing was ready.
  bool Update();
  // Closes the listener and every connection.
  void Close();
  int32_t SetError(int32_t position);

  uint16_t GetPort() const { return port_; }
  bool IsListening() const { return listener_ != platform::kInvalidSocket; }
  size_t GetActorCount() const { return actors_.size(); }
  int32_t GetErrorPosition() const { return errorPosition_; }
  int32_t GetErrorCode() const { return errorCode_; }

 private:
  // In ascending socket order; the server owns the actors.
  using Actors = std::map<platform::SocketHandle, std::unique_ptr<CActor>>;

  bool Listen();
  // Takes one waiting connection; true when the listener failed.
  bool Accept();
  // Deletes the actors whose sockets are marked and forgets them.
  void RemoveMarked();

  CActorFactory* factory_;
  uint16_t port_;
  platform::SocketHandle listener_ = platform::kInvalidSocket;
  int32_t errorPosition_ = 0;
  int32_t errorCode_ = 0;
  Actors actors_;
  std::vector<platform::SocketHandle> marked_;
};

}  // namespace velmora
