/*
 * Implements the connection actor. Receive reads up to 4095 bytes into a buffer with one spare
 * byte for a terminating 0 and passes them to the virtual OnReceive. Send drains the queue of
 * owned buffers front to back, with frontOffset_ marking how much of the front buffer has gone out
 * and queuedSize_ the bytes still waiting. Receive and Send return true only after they have
 * closed the socket.
 */
#include "classes/socket/cactor.h"

#include <cstring>

#include "classes/system/ctimer.h"

namespace velmora {
namespace {

// Error positions: the places that record a failure.
constexpr int32_t kReceiveFailed = 66;
constexpr int32_t kSendFailed = 94;

}  // namespace

CActor::CActor(platform::SocketHandle socket, const std::string& peer)
    : peer_(peer), socket_(socket), lastProgress_(CTimer::GetInstance()->GetTime()) {}

CActor::~CActor() {
  Close();
}

bool CActor::OnReceive(const char* data, int32_t length) {
  // The base echo copies the bytes because receiveBuffer_ is overwritten by the next read; the
  // copy becomes an owned send buffer.
  std::unique_ptr<char[]> copy(new char[length]);
  std::memcpy(copy.get(), data, length);
  Queue(std::move(copy), static_cast<uint32_t>(length));
  MarkProgress();
  return false;
}

bool CActor::IsFinished() {
  return false;
}

bool CActor::Receive() {
  const int32_t received = platform::ReceiveFromSocket(socket_, receiveBuffer_, kReceiveSize);
  if (received == 0) {  // the peer has closed its side
    Close();
    return true;
  }
  // A would-block result only means nothing is readable now, so the actor stays; any other
  // negative or out-of-range result closes it.
  if (received < 0 || received > kReceiveSize) {
    if (platform::LastSocketError() == platform::SocketErrorCode::kWouldBlock) return false;
    SetError(kReceiveFailed);
    Close();
    return true;
  }
  // The buffer holds kReceiveSize + 1 bytes, so index received (at most 4095) is in range.
  receiveBuffer_[received] = 0;
  if (OnReceive(receiveBuffer_, received)) {
    Close();
    return true;
  }
  return false;
}

bool CActor::Send() {
  while (!sendQueue_.empty()) {
    Buffer& front = sendQueue_.front();
    const int32_t sent = platform::SendToSocket(socket_, front.data.get() + frontOffset_,
                                                static_cast<int32_t>(front.size - frontOffset_));
    if (sent < 0) {
      if (platform::LastSocketError() == platform::SocketErrorCode::kWouldBlock) return false;
      SetError(kSendFailed);
      Close();
      return true;
    }
    if (sent > 0) MarkProgress();
    frontOffset_ += static_cast<uint32_t>(sent);
    queuedSize_ -= static_cast<uint32_t>(sent);
    // A partial send keeps the offset: a 10-byte buffer with 6 bytes sent leaves frontOffset_ 6
    // and queuedSize_ 6 lower, and the next Send starts at byte 6.
    if (frontOffset_ < front.size) return false;  // the peer takes no more for now
    sendQueue_.pop_front();
    frontOffset_ = 0;
  }
  return false;
}

void CActor::Queue(std::unique_ptr<char[]> data, uint32_t size) {
  queuedSize_ += size;
  sendQueue_.push_back(Buffer{std::move(data), size});
}

void CActor::Close() {
  // Close may run again from the destructor after an earlier Close, so it does nothing once the
  // handle is invalid.
  if (socket_ == platform::kInvalidSocket) return;
  platform::ShutdownSocket(socket_);
  platform::CloseSocket(socket_);
  socket_ = platform::kInvalidSocket;
}

int32_t CActor::SetError(int32_t position) {
  errorPosition_ = position;
  errorCode_ = platform::LastSocketError();
  return errorCode_;
}

void CActor::MarkProgress() {
  lastProgress_ = CTimer::GetInstance()->GetTime();
}

CActor* CActorFactory::Create(platform::SocketHandle socket, const std::string& peer) {
  return new CActor(socket, peer);
}

}  // namespace velmora
