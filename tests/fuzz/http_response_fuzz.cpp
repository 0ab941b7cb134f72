// Any bytes as what a web server sends back: the response parser must stay inside the
// bytes it was given, however they are cut into reads, and every body it hands out
// must be as long as it says and end with a NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "classes/socket/chttpsocket.h"
#include "platform/net/name_lookup.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte is the size of each read (and, in its top bit, a small limit on a
  // body in memory); the rest is the stream.
  const size_t readSize = 1 + data[0] % 200;
  // The host is never found, so nothing reaches the network; the request stays queued
  // as a POST, whose answers are never redirects.
  velmora::platform::ScopedFakeNameLookup names;
  names.SetPendingPolls(0xFFFFFFFFu);
  velmora::CHttpSocket socket("fuzz.test", 80);
  socket.SetAsync(true);
  if (data[0] & 0x80) socket.SetMemoryBodyLimit(64);
  socket.Request("/", "", 0);

  velmora::fuzz::MarkReached();
  size_t at = 1;
  bool closed = false;
  for (int step = 0; step < 1000000; ++step) {
    char* bytes = nullptr;
    uint32_t count = 0;
    if (socket.WantsBytes()) {
      if (at < size) {
        count = static_cast<uint32_t>(size - at < readSize ? size - at : readSize);
        bytes = new char[count];
        std::memcpy(bytes, data + at, count);
        at += count;
      } else if (closed) {
        break;
      } else {
        closed = true;
      }
    }
    char* body = nullptr;
    int length = 0;
    const bool failed = socket.ReceiveBytes(bytes, count, closed && !bytes, &body, &length);
    if (body) {
      if (length < 0 || body[length] != '\0' || ((data[0] & 0x80) && length > 64))
        velmora::fuzz::FailInput("http_response_fuzz", "a body is not closed or passes its bound: " +
                                                           std::to_string(length) + " bytes");
      delete[] body;
    }
    // A failed request ends with its socket, as in the engine.
    if (failed) break;
  }
  return 0;
}
