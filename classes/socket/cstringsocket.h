// Length-framed text messages over the polled TCP client: a message is its length in
// decimal, one space, and its bytes. Incoming messages are parsed a step at a time,
// as the HTTP client parses responses.
//
// Error positions (code 0), beside those of CClientSocket:
//    61 the length is no length: negative, or more than 10 characters before the space
//    83 the peer closed the connection (a failure unless a message was being read,
//       which then ends with what arrived)
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "classes/socket/cclientsocket.h"

namespace velmora {

class CStringSocket : public CClientSocket {
 public:
  CStringSocket(const char* host, uint16_t port);
  ~CStringSocket() override;

  // Sends one message. True on failure.
  bool Send(const char* text);
  // One parse step. When a message is complete, *data becomes it (new[], NUL-
  // terminated; the caller frees it with delete[]) and *length its size. True on
  // failure.
  bool Receive(char** data, int* length);
  // Sends a message and waits, in 1 ms sleeps, for the answer; the caller passes *data
  // as null.
  bool SendAndReceive(const char* text, char** data, int* length);
  bool SendAndReceive(const char* text, char** data) { return SendAndReceive(text, data, nullptr); }
  // Ends the current message; with keep, bytes of a following message stay.
  void Reset(bool keep);

 private:
  enum State { kIdle = 0, kLength = 1, kMessage = 2, kComplete = 3 };

  bool Failure(int32_t position);

  int32_t state_ = kIdle;
  std::deque<char*> received_;
  std::string lengthText_;
  std::vector<std::pair<char*, uint32_t>> pieces_;
  int32_t messageLength_ = 0;
  int32_t counted_ = 0;
  bool needData_ = true;
  char* current_ = nullptr;
  uint32_t currentCount_ = 0;
};

}  // namespace velmora
