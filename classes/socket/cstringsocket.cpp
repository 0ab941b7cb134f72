/*
 * Frames and parses length-prefixed messages over CClientSocket. Each received buffer stays in
 * received_ until its message ends, and pieces_ points into those buffers. When the message is
 * complete, Receive copies the pieces into one new[] string. The state runs from kIdle through
 * kLength and kMessage to kComplete.
 */
#include "classes/socket/cstringsocket.h"

#include <cstring>

#include "classes/base/clong32.h"
#include "classes/system/systemutil.h"

namespace velmora {
namespace {

// Ten digits reach the largest length an int holds.
constexpr size_t kMaxLengthText = 10;

}  // namespace

CStringSocket::CStringSocket(const char* host, uint16_t port) : CClientSocket(host, port) {
  Reset(false);
}

CStringSocket::~CStringSocket() {
  Reset(false);
}

bool CStringSocket::Send(const char* text) {
  const std::string body = text ? text : "";
  const std::string frame = std::to_string(body.size()) + " " + body;
  // The frame is copied into its own new[] buffer, which is then passed to CClientSocket::Send.
  char* buffer = new char[frame.size()];
  std::memcpy(buffer, frame.data(), frame.size());
  return CClientSocket::Send(buffer, static_cast<uint32_t>(frame.size()));
}

bool CStringSocket::Failure(int32_t position) {
  RecordError(position, 0);
  Reset(false);
  return true;
}

bool CStringSocket::Receive(char** data, int* length) {
  if (state_ == kIdle) {
    Reset(false);
    state_ = kLength;
  }
  if (needData_) {
    char* buffer = nullptr;
    int got = 0;
    if (CClientSocket::Receive(&buffer, &got)) {
      delete[] buffer;
      Reset(false);
      return true;
    }
    if (GetConnectState() != 0) {
      // The connection is up but nothing arrived, so the call returns and waits for the next one
      // without changing state.
      if (!buffer) return false;
      received_.push_back(buffer);
      current_ = buffer;
      currentCount_ = static_cast<uint32_t>(got);
      needData_ = false;
    } else {
      delete[] buffer;
      RecordError(83, 0);
      // A close during the body ends the message with the bytes already taken; a close at any
      // other point is a failure.
      if (state_ != kMessage) {
        Reset(false);
        return true;
      }
      state_ = kComplete;
    }
  }

  if (state_ == kLength) {
    // For example, a buffer "5 hello" gives used 1 and lengthText_ "5"; current_ then skips "5 "
    // and five bytes remain.
    const void* space = std::memchr(current_, ' ', currentCount_);
    const uint32_t used =
        space ? static_cast<uint32_t>(static_cast<const char*>(space) - current_) : currentCount_;
    lengthText_.append(current_, used);
    if (lengthText_.size() > kMaxLengthText) return Failure(61);
    if (!space) {
      currentCount_ = 0;
      needData_ = true;
      return false;
    }
    current_ += used + 1;
    currentCount_ -= used + 1;
    needData_ = currentCount_ == 0;
    messageLength_ = Atoi32(lengthText_);
    if (messageLength_ < 0) return Failure(61);
    state_ = messageLength_ == 0 ? kComplete : kMessage;
    // With no bytes left, a nonempty message waits for more data, while a zero length falls
    // through to completion at once.
    if (currentCount_ == 0 && state_ != kComplete) return false;
  }
  if (state_ == kMessage && currentCount_ != 0) {
    const int64_t total = static_cast<int64_t>(counted_) + currentCount_;
    // Bytes past the message stay in current_ for the next one. For example, with length 5,
    // counted 3 and 4 bytes here, 2 are taken and 2 are left.
    if (total > messageLength_) {
      const uint32_t take = static_cast<uint32_t>(messageLength_ - counted_);
      pieces_.emplace_back(current_, take);
      current_ += take;
      currentCount_ -= take;
      counted_ = messageLength_;
    } else {
      pieces_.emplace_back(current_, currentCount_);
      counted_ = static_cast<int32_t>(total);
      currentCount_ = 0;
      needData_ = true;
    }
    if (counted_ == messageLength_) state_ = kComplete;
  }
  if (state_ == kComplete) {
    size_t total = 0;
    for (const auto& piece : pieces_) total += piece.second;
    char* message = new char[total + 1];
    size_t at = 0;
    for (const auto& piece : pieces_) {
      std::memcpy(message + at, piece.first, piece.second);
      at += piece.second;
    }
    message[total] = '\0';
    if (data)
      *data = message;
    else
      delete[] message;
    if (length) *length = static_cast<int>(total);
    // Reset(true) keeps the newest buffer and current_, so leftover bytes become the start of the
    // next message's length.
    Reset(true);
  }
  return false;
}

bool CStringSocket::SendAndReceive(const char* text, char** data, int* length) {
  if (Send(text)) return true;
  while (GetSendingSize() != 0) {
    SleepMilliseconds(1);
    if (Flush()) return true;
  }
  for (;;) {
    // This depends on *data starting as null, because Receive sets it only when a message
    // completes.
    if (*data) return false;
    SleepMilliseconds(1);
    if (Receive(data, length)) return true;
  }
}

void CStringSocket::Reset(bool keep) {
  while (received_.size() > (keep ? 1u : 0u)) {
    delete[] received_.front();
    received_.pop_front();
  }
  state_ = keep ? kLength : kIdle;
  lengthText_.clear();
  pieces_.clear();
  messageLength_ = 0;
  counted_ = 0;
  if (!keep) {
    needData_ = true;
    current_ = nullptr;
    currentCount_ = 0;
  }
}

}  // namespace velmora
