/*
 * Implements the polled client. Flush resolves the host, opens and configures the socket, and
 * issues the connect, which leaves the connect state at 1. It then polls the socket for
 * writability and sends the front buffer from frontOffset_; the first writable result moves the
 * state to 2. Both receive calls go through ReceiveInPlace, which reads into a read buffer that
 * grows as reads fill it; Receive hands out copies. RecordError only records a failure, while Fail
 * also closes the socket.
 */
#include "classes/socket/cclientsocket.h"

#include <cstring>
#include <string>

#include "classes/system/ctimer.h"
#include "classes/system/systemutil.h"

namespace velmora {
namespace {

using platform::SocketErrorCode::kWouldBlock;

uint32_t Now() {
  return CTimer::GetInstance()->GetTime();
}

// A point in time that may be unset (no time-out); clock wrap-around is allowed for.
struct Deadline {
  bool set = false;
  uint32_t at = 0;

  // A time-out of 0 leaves the deadline unset, and an unset deadline never passes.
  static Deadline After(uint32_t timeout) {
    Deadline deadline;
    if (timeout != 0) {
      deadline.set = true;
      deadline.at = Now() + timeout;
    }
    return deadline;
  }
  // The signed difference survives wrap-around: with at = 5 just after the wrap and Now() =
  // 0xFFFFFFF0, the difference is negative, so the deadline has not passed.
  bool Passed() const { return set && static_cast<int32_t>(Now() - at) > 0; }
};

}  // namespace

CClientSocket::CClientSocket(const char* host, uint16_t port) : host_(host ? host : ""), port_(port) {
  platform::StartSockets();
}

CClientSocket::~CClientSocket() {
  Close();
  // The queued buffers (made with new[]) belong to the socket until they are sent; Close keeps
  // them, so the destructor frees the rest.
  for (auto& buffer : sendQueue_) delete[] buffer.first;
  platform::StopSockets();
}

bool CClientSocket::Send(const char* data, uint32_t size) {
  Queue(data, size);
  return Flush();
}

void CClientSocket::Queue(const char* data, uint32_t size) {
  sendQueue_.emplace_back(data, size);
}

uint32_t CClientSocket::GetSendingSize() const {
  uint32_t total = 0;
  for (const auto& buffer : sendQueue_) total += buffer.second;
  return total;
}

void CClientSocket::SetAsync(bool async) {
  async_ = async;
  SetTimeout(timeout_);
}

void CClientSocket::SetTimeout(uint32_t milliseconds) {
  timeout_ = milliseconds;
  // The socket is blocking only when there is neither a time-out nor asynchronous mode. In every
  // other case calls return at once, so the loops can check the deadline.
  if (socket_ != platform::kInvalidSocket) platform::SetSocketNonBlocking(socket_, timeout_ != 0 || async_);
}

int32_t CClientSocket::SetError(int32_t position, int32_t code) {
  RecordError(position, code != 0 ? code : platform::LastSocketError());
  return errorCode_;
}

void CClientSocket::RecordError(int32_t position, int32_t code) {
  errorPosition_ = position;
  errorCode_ = code;
}

bool CClientSocket::Fail(int32_t position, int32_t code) {
  RecordError(position, code);
  Close();
  return true;
}

void CClientSocket::Close() {
  if (socket_ != platform::kInvalidSocket) {
    platform::ShutdownSocket(socket_);
    platform::CloseSocket(socket_);
    socket_ = platform::kInvalidSocket;
  }
  // Resetting the state to 0 makes the next Flush resolve and connect again.
  connectState_ = 0;
  lookup_.reset();
}

CClientSocket::Address CClientSocket::ResolveHost(platform::Ipv4Address* address) {
  const platform::Ipv4Address dotted = platform::ParseDottedAddress(host_);
  if (dotted != platform::kNoAddress) {
    lookup_.reset();
    *address = dotted;
    return Address::kReady;
  }
  // A new lookup starts when host_ (which derived classes can change) differs from the host of the
  // running lookup.
  if (!lookup_ || lookup_->host() != host_) lookup_ = std::make_unique<platform::NameLookup>(host_);
  const platform::LookupAnswer answer = lookup_->Poll();
  if (answer.status == platform::LookupAnswer::kPending) return Address::kPending;
  lookup_.reset();
  if (answer.status == platform::LookupAnswer::kFound) {
    *address = answer.address;
    return Address::kReady;
  }
  // A lookup failure is only recorded; the socket stays as it is.
  RecordError(111, answer.error);
  return Address::kFailed;
}

bool CClientSocket::Flush() {
  // The deadline covers the whole call and restarts whenever bytes go out.
  Deadline deadline = Deadline::After(timeout_);

  if (connectState_ == 0) {
    platform::Ipv4Address address = 0;
    for (;;) {
      const Address resolved = ResolveHost(&address);
      if (resolved == Address::kFailed) return true;
      if (resolved == Address::kReady) break;
      // The state is still 0, so the next Flush polls the lookup again.
      if (async_) return false;
      if (deadline.Passed()) return Fail(174, 0);
      SleepMilliseconds(1);
    }
    // An open socket is reused. A new one gets the blocking mode, linger off and no-delay on.
    if (socket_ == platform::kInvalidSocket) {
      socket_ = platform::OpenStreamSocket();
      if (socket_ == platform::kInvalidSocket) return Fail(149, platform::LastSocketError());
      SetTimeout(timeout_);
      platform::SetSocketLinger(socket_, false, 0);
      platform::SetSocketNoDelay(socket_, true);
    }
    if (deadline.Passed()) return Fail(174, 0);
    // A non-blocking connect reports would-block; its completion shows up later as writability, or
    // as a pending error.
    if (platform::ConnectSocket(socket_, address, port_) == platform::kSocketError) {
      if (platform::LastSocketError() != kWouldBlock) return Fail(200, platform::LastSocketError());
      connectState_ = 1;
      if (async_) return false;
    } else {
      connectState_ = 1;
    }
  }

  while (!sendQueue_.empty()) {
    if (deadline.Passed()) return Fail(221, 0);
    // In asynchronous mode the deadline is rebuilt on each call, so stallStart_ measures the stall
    // across calls. For example, with a time-out of 500 the first call at 1000 sets 1000, and a
    // call at 1500 with nothing sent fails with 239.
    if (async_ && timeout_ != 0) {
      if (stallStart_ == 0) stallStart_ = Now();
      if (Now() - stallStart_ >= timeout_) {
        stallStart_ = 0;
        return Fail(239, 0);
      }
    }
    platform::SocketSet writable;
    writable.Add(socket_);
    if (platform::SelectSockets(nullptr, &writable, nullptr, 0) == platform::kSocketError)
      return Fail(268, platform::LastSocketError());
    if (!writable.Contains(socket_)) {
      if (connectState_ == 1) {
        int32_t code = 0;
        // While the connect is in progress, a socket that is not writable may mean the connect
        // failed, so the pending error is checked.
        platform::GetSocketPendingError(socket_, &code);
        if (code != 0 && code != kWouldBlock) return Fail(289, code);
      }
      if (async_) return false;
      SleepMilliseconds(1);
      continue;
    }
    // Writable means the connect has completed.
    connectState_ = 2;
    const auto& front = sendQueue_.front();
    const uint32_t left = front.second - frontOffset_;
    const int32_t sent = platform::SendToSocket(
        socket_, front.first + frontOffset_, static_cast<int32_t>(left > 0x7FFFFFFFu ? 0x7FFFFFFFu : left));
    if (sent == platform::kSocketError) {
      if (platform::LastSocketError() != kWouldBlock) return Fail(317, platform::LastSocketError());
      if (async_) return false;
      SleepMilliseconds(1);
      continue;
    }
    if (sent > 0 && timeout_ != 0) {
      deadline = Deadline::After(timeout_);
      stallStart_ = 0;
    }
    frontOffset_ += static_cast<uint32_t>(sent);
    transferredSize_ += static_cast<uint64_t>(sent);
    // A buffer is freed only once all of it has gone out.
    if (frontOffset_ >= front.second) {
      delete[] front.first;
      sendQueue_.pop_front();
      frontOffset_ = 0;
    }
  }
  return false;
}

bool CClientSocket::Receive(char** data, int* length) {
  return Receive(data, length, 0);
}

bool CClientSocket::ReceiveInPlace(char** data, int* length) {
  *data = nullptr;
  // Only Flush sets state 2, so reading needs at least one Flush that reached a writable socket.
  if (connectState_ != 2) {
    RecordError(358, 0);
    return true;
  }
  const Deadline deadline = Deadline::After(timeout_);
  for (;;) {
    if (deadline.Passed()) return Fail(374, 0);
    // The buffer is remade only when the chunk has outgrown it (+1 for the NUL). For example, a
    // read that fills 4095 bytes doubles the chunk to 8190 for the next read; above half of
    // kMaxReceiveChunk the chunk goes straight to the limit.
    if (readBufferSize_ < receiveChunk_) {
      readBuffer_.reset(new char[static_cast<size_t>(receiveChunk_) + 1]);
      readBufferSize_ = receiveChunk_;
    }
    const int32_t got = platform::ReceiveFromSocket(socket_, readBuffer_.get(), receiveChunk_);
    // The peer closed: Close sets the state to 0, which Receive uses to tell a close from an
    // asynchronous empty read.
    if (got == 0) {
      Close();
      if (length) *length = 0;
      return false;
    }
    if (got < 0 || got > receiveChunk_) {
      const int32_t error = platform::LastSocketError();
      if (error != kWouldBlock) return Fail(423, error);
      if (async_) {
        // This is no failure: the result is false with *data null and the state still 2.
        RecordError(412, kWouldBlock);
        return false;
      }
      SleepMilliseconds(1);
      continue;
    }
    // The next read may be larger; the buffer grows before it, so this one stays.
    if (got == receiveChunk_ && receiveChunk_ < kMaxReceiveChunk)
      receiveChunk_ = receiveChunk_ > kMaxReceiveChunk / 2 ? kMaxReceiveChunk : receiveChunk_ * 2;
    readBuffer_[got] = '\0';
    transferredSize_ += static_cast<uint64_t>(got);
    *data = readBuffer_.get();
    if (length) *length = got;
    return false;
  }
}

bool CClientSocket::Receive(char** data, int* length, uint32_t minimum) {
  if (data) *data = nullptr;
  std::string joined;
  for (;;) {
    char* view = nullptr;
    int got = 0;
    if (ReceiveInPlace(&view, &got)) return true;
    if (!view) {
      if (connectState_ != 0) return false;  // asynchronous, and nothing yet
      break;                                 // the peer closed
    }
    if (minimum == 0) {
      // One read: copied once, straight from the read buffer.
      char* buffer = new char[static_cast<size_t>(got) + 1];
      // got + 1 bytes copies the terminating NUL as well.
      std::memcpy(buffer, view, static_cast<size_t>(got) + 1);
      if (data)
        *data = buffer;
      else
        delete[] buffer;
      if (length) *length = got;
      return false;
    }
    joined.append(view, static_cast<size_t>(got));
    // For example, with minimum 10 and reads of 6 and 6 bytes, all 12 bytes are returned.
    if (joined.size() >= minimum) break;
  }
  // When the peer closes first, the bytes joined so far are returned, even if there are fewer than
  // the minimum.
  if (minimum > 0) {
    char* buffer = new char[joined.size() + 1];
    std::memcpy(buffer, joined.data(), joined.size());
    buffer[joined.size()] = '\0';
    if (data)
      *data = buffer;
    else
      delete[] buffer;
  }
  if (length) *length = static_cast<int>(joined.size());
  return false;
}

}  // namespace velmora
