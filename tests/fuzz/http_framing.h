// What the HTTP client's rules (classes/socket/chttpsocket.h) make of the replies in a
// stream of bytes, read here apart from the client's own code, so that a fuzz target can
// hold each reply's outcome to it: a whole reply within the client's bounds is a success
// with exactly the body its framing announced (Content-Length, chunks, or none for 204
// and 304), and anything else (a reply cut short, garbled, or past a bound) a failure.
//
// Only header blocks of plain ASCII text are judged: the client reads its header lines
// by characters of Shift_JIS, where a lead byte may swallow a line end, and a NUL ends
// its reading. A reply after an unjudged one is not judged either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::fuzz {

struct FramedReply {
  enum class Verdict { kWhole, kBroken, kUnjudged };
  Verdict verdict = Verdict::kBroken;
  // For a whole reply: its status, its body, and where the next reply starts.
  int32_t status = 0;
  std::string body;
  size_t end = 0;
  // For a broken one: why.
  std::string fault;
};

// The reply that starts at `start` of the whole stream (the peer closes after it),
// with a body that may be `bodyLimit` bytes long at most.
FramedReply ReadFramedReply(const std::string& stream, size_t start, uint64_t bodyLimit);

}  // namespace velmora::fuzz
