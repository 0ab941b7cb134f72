// The polled TCP client: one outgoing connection to a host and port, a queue of
// buffers waiting to be sent, and a receive call that hands out what has arrived.
//
// In asynchronous mode nothing waits: connecting, sending and receiving do what the
// network allows at the moment of the call, and the caller calls again on a later
// frame. Blocking mode waits in 1 ms sleeps instead. Host names are looked up without
// blocking either (platform/net/name_lookup.h): while a lookup runs, Flush in
// asynchronous mode returns false with nothing connected yet. A dotted address needs
// no lookup.
//
// Calls that can fail return true on failure and record where (the error position)
// and why (a Winsock error code, or 0):
//   111 Flush    the host name was not found (the lookup's code)
//   149 Flush    no socket could be made
//   174 Flush    the time-out passed before the connect was issued (0)
//   200 Flush    connect failed
//   221 Flush    the time-out passed while data waited to be sent (0)
//   239 Flush    asynchronous with a time-out: no progress for the time-out (0)
//   268 Flush    select failed
//   289 Flush    the connect was refused or failed (its code)
//   317 Flush    send failed
//   358 Receive  not connected (0)
//   374 Receive  the time-out passed (0)
//   412 Receive  asynchronous and nothing has arrived: no failure (kWouldBlock)
//   423 Receive  recv failed
// Every failure closes the socket except 111 and 358; queued buffers survive it and
// go out on the next connection.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "platform/net/name_lookup.h"
#include "platform/net/sockets.h"

namespace velmora {

class CClientSocket {
 public:
  // The largest single read: the read size doubles from 4095 while reads fill it.
  static constexpr int32_t kMaxReceiveChunk = 8 << 20;

  // No network activity yet.
  CClientSocket(const char* host, uint16_t port);
  virtual ~CClientSocket();
  CClientSocket(const CClientSocket&) = delete;
  CClientSocket& operator=(const CClientSocket&) = delete;

  // Takes the buffer (made with new[]), queues it and flushes.
  bool Send(const char* data, uint32_t size);
  void Queue(const char* data, uint32_t size);
  // Connects when needed and sends what it can.
  bool Flush();
  // One read into a new buffer (new[], NUL-terminated) that the caller frees with
  // delete[]. With success, *data is null when nothing arrived yet (asynchronous) or
  // when the peer closed (the connect state is then 0). The caller frees a non-null
  // *data after a failure too.
  bool Receive(char** data, int* length);
  // Reads until at least `minimum` bytes arrived (0: one read).
  bool Receive(char** data, int* length, uint32_t minimum);
  // Shuts down and closes the connection; the send queue stays.
  void Close();
  // The queued bytes, counting a partly sent buffer whole.
  uint32_t GetSendingSize() const;
  // Every byte sent and received so far, over all of this socket's connections:
  // callers that poll tell a slow peer from a silent one by it.
  uint64_t GetTransferredSize() const { return transferredSize_; }
  void SetAsync(bool async);
  bool IsAsync() const { return async_; }
  // 0: no time-out. Re-applies the blocking mode to an open socket.
  void SetTimeout(uint32_t milliseconds);
  // Records the position and the code, or the last socket error when the code is 0;
  // returns the recorded code.
  int32_t SetError(int32_t position, int32_t code);
  int32_t GetErrorPosition() const { return errorPosition_; }
  int32_t GetErrorCode() const { return errorCode_; }
  // 0 not connected, 1 connect issued, 2 connected.
  int32_t GetConnectState() const { return connectState_; }

 protected:
  // Records exactly this position and code.
  void RecordError(int32_t position, int32_t code);
  // One read as Receive with minimum 0, but *data points into the socket's own read
  // buffer (NUL-terminated), valid until the next read; nothing to free.
  bool ReceiveInPlace(char** data, int* length);

  std::string host_;
  uint16_t port_;

 private:
  enum class Address { kReady, kPending, kFailed };
  // The address to connect to: a dotted host at once, a name once its lookup answers.
  Address ResolveHost(platform::Ipv4Address* address);
  bool Fail(int32_t position, int32_t code);

  int32_t errorPosition_ = 0;
  int32_t errorCode_ = 0;
  uint32_t timeout_ = 0;
  platform::SocketHandle socket_ = platform::kInvalidSocket;
  int32_t connectState_ = 0;
  bool async_ = false;
  uint32_t stallStart_ = 0;
  uint32_t frontOffset_ = 0;
  std::deque<std::pair<const char*, uint32_t>> sendQueue_;
  int32_t receiveChunk_ = 4095;
  uint64_t transferredSize_ = 0;
  // Reads land here; Receive hands out copies, ReceiveInPlace the place itself.
  std::unique_ptr<char[]> readBuffer_;
  int32_t readBufferSize_ = 0;
  std::unique_ptr<platform::NameLookup> lookup_;
};

}  // namespace velmora
