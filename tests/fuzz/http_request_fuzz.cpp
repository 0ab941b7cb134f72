// The debug server's request parser on arbitrary bytes, arriving in pieces whose
// sizes the input's first byte chooses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "classes/socket/chttpactor.h"
#include "tests/fuzz/reached.h"

namespace {

class CountingActor : public velmora::CHttpActor {
 public:
  CountingActor() : CHttpActor(velmora::platform::kInvalidSocket, "127.0.0.1") {}

 protected:
  void OnGet(const std::string& path) override { RespondOk(path.data(), static_cast<uint32_t>(path.size())); }
  void OnPost(const std::string&, const char* body, int32_t length) override {
    if (body[length] != 0) __builtin_trap();
    RespondOk(body, static_cast<uint32_t>(length));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  velmora::fuzz::MarkReached();
  const size_t piece = 1 + data[0] % 64;
  CountingActor actor;
  for (size_t at = 1; at < size; at += piece) {
    const size_t length = std::min(piece, size - at);
    // As the actor hands its reads on: followed by a 0 byte.
    std::string bytes(reinterpret_cast<const char*>(data + at), length);
    actor.OnReceive(bytes.c_str(), static_cast<int32_t>(length));
  }
  return 0;
}
