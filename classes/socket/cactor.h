// One accepted connection of a CServerSocket: it receives the connection's bytes,
// hands them to OnReceive and sends what was queued for the peer, on the server's
// poll. The base actor echoes what it receives; a protocol derives from it and
// overrides OnReceive.
//
// An actor records the time of its last progress (a request served, bytes sent); the
// server closes an actor that makes none for a while, so that a peer that sends
// nothing, or never reads its answers, cannot hold its connection for ever.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/net/sockets.h"

namespace velmora {

class CActor {
 public:
  // Answers a peer leaves unread beyond which its connection is not read from, and
  // requests already received wait.
  static constexpr uint64_t kOutputLimit = 4 * 1024 * 1024;

  CActor(platform::SocketHandle socket, const std::string& peer);
  virtual ~CActor();
  CActor(const CActor&) = delete;
  CActor& operator=(const CActor&) = delete;

  // Handles received bytes (followed by a 0 byte); true ends the connection. The base
  // queues a copy of the bytes: an echo.
  virtual bool OnReceive(const char* data, int32_t length);
  // True when the server should close the connection now.
  virtual bool IsFinished();
  // Handles input received earlier and held while the answers passed kOutputLimit;
  // the server calls it once they are below. True ends the connection. The base holds
  // nothing.
  virtual bool ResumeInput() { return false; }

  // One read and OnReceive; true when the server should drop the actor.
  bool Receive();
  // Sends queued buffers until the peer takes no more; true when the server should
  // drop the actor.
  bool Send();
  // Appends a buffer to the send queue; the actor owns it.
  void Queue(std::unique_ptr<char[]> data, uint32_t size);
  bool HasOutput() const { return !sendQueue_.empty(); }
  // Bytes waiting to be sent.
  uint64_t GetQueuedSize() const { return queuedSize_; }
  // Shuts the connection down and closes it; nothing when it is closed already.
  void Close();
  int32_t SetError(int32_t position);

  platform::SocketHandle GetSocket() const { return socket_; }
  const std::string& GetPeer() const { return peer_; }
  int32_t GetErrorPosition() const { return errorPosition_; }
  int32_t GetErrorCode() const { return errorCode_; }
  // Clock time (ms) of the actor's last progress.
  uint32_t GetLastProgress() const { return lastProgress_; }

 protected:
  // Notes progress: the connection is in use.
  void MarkProgress();

 private:
  struct Buffer {
    std::unique_ptr<char[]> data;
    uint32_t size;
  };
  static constexpr int32_t kReceiveSize = 4095;

  std::string peer_;
  int32_t errorPosition_ = 0;
  int32_t errorCode_ = 0;
  platform::SocketHandle socket_;
  char receiveBuffer_[kReceiveSize + 1];
  uint32_t frontOffset_ = 0;
  std::deque<Buffer> sendQueue_;
  uint64_t queuedSize_ = 0;
  uint32_t lastProgress_;
};

// Makes the actor of each connection that a server accepts.
class CActorFactory {
 public:
  virtual ~CActorFactory() = default;
  // `peer` is the peer's IPv4 address in dotted form. The base makes a plain CActor.
  virtual CActor* Create(platform::SocketHandle socket, const std::string& peer);
  // Told of a connection closed at accept: another user of the machine made it.
  virtual void OnRefused(const std::string& /*peer*/) {}
};

}  // namespace velmora
