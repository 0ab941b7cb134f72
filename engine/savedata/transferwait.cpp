#include "engine/savedata/transferwait.h"

#include <cstring>

namespace velmora {

CTransferWait::Verdict CTransferWait::Look(uint32_t now, uint64_t moved) {
  // Differences of the wrapping clock stay right across a wrap.
  if (now - start_ >= kDeadlineMilliseconds) return Verdict::kOverdue;
  if (moved != moved_) {
    moved_ = moved;
    lastMove_ = now;
    return Verdict::kGoOn;
  }
  return now - lastMove_ >= kStallMilliseconds ? Verdict::kStalled : Verdict::kGoOn;
}

ShortReply ReadShortReply(const char* body, size_t length) {
  ShortReply reply;
  if (!body) return reply;
  // The status and the message are texts: a NUL ends the reply, as it ends a text.
  const void* nul = std::memchr(body, '\0', length);
  if (nul) length = static_cast<size_t>(static_cast<const char*>(nul) - body);
  const char* end = body + length;
  const char* comma = static_cast<const char*>(std::memchr(body, ',', length));
  reply.status.assign(body, comma ? comma : end);
  if (!comma) return reply;
  reply.hasSecond = true;
  const char* second = comma + 1;
  const char* next = static_cast<const char*>(std::memchr(second, ',', static_cast<size_t>(end - second)));
  reply.second.assign(second, next ? next : end);
  return reply;
}

}  // namespace velmora
