/*
 * Stands in for the platform's sockets and sleeps while it exists, replaying scripted replies on a
 * fake clock. Each Open takes the next reply in order (none once they run out), returns a handle
 * counted from kFirstHandle, and starts a fresh allocation meter. The first non-empty Send marks
 * the request and its time; Released then lets the reply out in pieces as the clock passes.
 * Select, Receive and HasNews see only released bytes. Sleep advances the clock, jumping ahead to
 * the next piece when nothing is readable, and Close stamps the end of a connection and, for the
 * latest one, its peak memory.
 */
#include "tests/fuzz/reply_player.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/net/socket_errors.h"

namespace velmora::fuzz {
namespace {

// Socket calls report failure as kSocketError with the reason in the last socket error, so every
// refusal goes through here.
int32_t Refuse(int32_t code) {
  platform::SetLastSocketError(code);
  return platform::kSocketError;
}

}  // namespace

ReplyPlayer::ReplyPlayer(platform::FakeClock& clock, std::vector<PlayedReply> replies)
    : clock_(clock), replies_(std::move(replies)) {
  // Installed for the object's lifetime and removed by the destructor, so the platform layer
  // reaches this player only while it exists.
  platform::SetSocketSource(this);
  platform::SetSleepSource(this);
}

ReplyPlayer::~ReplyPlayer() {
  platform::SetSocketSource(nullptr);
  platform::SetSleepSource(nullptr);
}

platform::SocketHandle ReplyPlayer::Open() {
  // Handles map one to one onto indexes of playing_ and connections_, which grow together and
  // never shrink. A connection beyond the scripted replies gets a null reply.
  const size_t index = playing_.size();
  Playing playing;
  if (index < replies_.size()) playing.reply = &replies_[index];
  playing_.push_back(playing);
  Connection connection;
  connection.openedAt = clock_.Milliseconds();
  connections_.push_back(connection);
  // What a connection costs counts from here.
  meter_.reset();
  // The old meter ends before the new one starts, so the peak read at Close covers only what was
  // held since this open.
  meter_ = std::make_unique<test::AllocationMeter>();
  return kFirstHandle + static_cast<platform::SocketHandle>(index);
}

ReplyPlayer::Playing* ReplyPlayer::Find(platform::SocketHandle socket) {
  const int64_t index = int64_t{socket} - kFirstHandle;
  // Unknown and closed handles give null, so any call on them fails with kNotASocket.
  if (index < 0 || index >= static_cast<int64_t>(playing_.size()) || connections_[index].closed)
    return nullptr;
  return &playing_[static_cast<size_t>(index)];
}

int32_t ReplyPlayer::Connect(platform::SocketHandle socket, platform::Ipv4Address, uint16_t) {
  return Find(socket) ? 0 : Refuse(platform::SocketErrorCode::kNotASocket);
}

int32_t ReplyPlayer::Send(platform::SocketHandle socket, const void* data, int32_t size) {
  Playing* playing = Find(socket);
  if (!playing) return Refuse(platform::SocketErrorCode::kNotASocket);
  if (!playing->requested && size > 0) {
    playing->requested = true;
    playing->requestAt = clock_.Milliseconds();
  }
  std::string& request = connections_[static_cast<size_t>(socket - kFirstHandle)].request;
  // Only the first kKeptRequestBytes of all sends are kept, yet the full size is always reported
  // as sent.
  const size_t kept =
      std::min(static_cast<size_t>(size), kKeptRequestBytes - std::min(kKeptRequestBytes, request.size()));
  request.append(static_cast<const char*>(data), kept);
  return size;
}

uint64_t ReplyPlayer::Released(const Playing& playing, uint32_t now) const {
  if (!playing.reply || !playing.requested) return 0;
  const PlayedReply& reply = *playing.reply;
  if (reply.gapMilliseconds == 0) return reply.Size();
  // Example: a 100 ms gap, 10-byte pieces and 250 ms since the request give 1 + 250/100 = 3
  // pieces, 30 bytes, capped at the reply's size. The first piece is out at once. Unsigned
  // subtraction keeps the elapsed time right across a wrap of the 32-bit clock.
  const uint64_t pieces = 1 + (now - playing.requestAt) / reply.gapMilliseconds;
  return std::min<uint64_t>(reply.Size(), pieces * reply.piece);
}

uint32_t ReplyPlayer::NextRelease(const Playing& playing, uint32_t now) const {
  if (!playing.reply || !playing.requested || Released(playing, now) >= playing.reply->Size()) return 0;
  const uint32_t gap = playing.reply->gapMilliseconds;
  // The gap is nonzero here, since a zero gap releases everything at once. Requested at 1000 with
  // a 100 ms gap, at 1250 the next piece is due at 1000 + (2 + 1) × 100 = 1300.
  return playing.requestAt + ((now - playing.requestAt) / gap + 1) * gap;
}

bool ReplyPlayer::HasNews(const Playing& playing, uint32_t now) const {
  if (!playing.requested) return false;
  const uint64_t total = playing.reply ? playing.reply->Size() : 0;
  if (playing.sent < Released(playing, now)) return true;
  // Once everything is sent, the socket still reads as ready so the client sees the close, unless
  // the reply stays silent afterwards. A connection without a reply reads as closed as soon as it
  // has been asked.
  return playing.sent == total && !(playing.reply && playing.reply->silentAfter);
}

int32_t ReplyPlayer::Receive(platform::SocketHandle socket, void* data, int32_t size) {
  Playing* playing = Find(socket);
  if (!playing) return Refuse(platform::SocketErrorCode::kNotASocket);
  const uint32_t now = clock_.Milliseconds();
  if (!HasNews(*playing, now)) return Refuse(platform::SocketErrorCode::kWouldBlock);
  const uint64_t released = Released(*playing, now);
  // Nothing more to come: the server has closed.
  if (playing->sent == released) return 0;
  // Reaching here means released bytes are still unsent, which a null reply never has, so the
  // reply exists.
  const PlayedReply& reply = *playing->reply;
  const uint32_t count =
      static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint32_t>(size), released - playing->sent));
  char* out = static_cast<char*>(data);
  uint32_t done = 0;
  if (playing->sent < reply.bytes.size()) {
    done = static_cast<uint32_t>(std::min<uint64_t>(count, reply.bytes.size() - playing->sent));
    std::memcpy(out, reply.bytes.data() + playing->sent, done);
  }
  // A reply's size may exceed its stored bytes; the rest is filled with its last stored byte, or
  // 'x' when none are stored.
  std::memset(out + done, reply.bytes.empty() ? 'x' : reply.bytes.back(), count - done);
  playing->sent += count;
  return static_cast<int32_t>(count);
}

int32_t ReplyPlayer::Close(platform::SocketHandle socket) {
  if (!Find(socket)) return Refuse(platform::SocketErrorCode::kNotASocket);
  const size_t index = static_cast<size_t>(socket - kFirstHandle);
  Connection& connection = connections_[index];
  connection.closed = true;
  connection.closedAt = clock_.Milliseconds();
  // The meter covers only the latest open, so closing an earlier connection records no peak.
  if (index + 1 == connections_.size() && meter_) connection.peakBytes = meter_->PeakBytes();
  return 0;
}

int32_t ReplyPlayer::PendingError(platform::SocketHandle socket, int32_t* code) {
  if (!Find(socket)) return Refuse(platform::SocketErrorCode::kNotASocket);
  if (code) *code = 0;
  return 0;
}

int32_t ReplyPlayer::Select(platform::SocketSet* readable, platform::SocketSet* writable,
                            platform::SocketSet* exceptional) {
  const uint32_t now = clock_.Milliseconds();
  int32_t ready = 0;
  // Each set is replaced by its ready handles, dropping unknown and closed ones, and the total
  // kept across all sets is returned. Readable means news, writable is always ready, exceptional
  // never is.
  auto keep = [&](platform::SocketSet* set, auto isReady) {
    if (!set) return;
    platform::SocketSet kept;
    for (size_t i = 0; i < set->Size(); ++i) {
      Playing* playing = Find(set->At(i));
      if (playing && isReady(*playing)) kept.Add(set->At(i));
    }
    *set = kept;
    ready += static_cast<int32_t>(kept.Size());
  };
  keep(readable, [&](const Playing& playing) { return HasNews(playing, now); });
  keep(writable, [](const Playing&) { return true; });
  keep(exceptional, [](const Playing&) { return false; });
  return ready;
}

void ReplyPlayer::Sleep(uint32_t milliseconds) {
  const uint32_t now = clock_.Milliseconds();
  uint32_t wake = now + milliseconds;
  // With news waiting, the client reads it after the sleep it asked for; otherwise it
  // may sleep on until the next piece is due.
  bool news = false;
  // Starting at the cap means a due piece can stretch the sleep by at most kMaxOversleep.
  uint32_t next = now + kMaxOversleep;
  for (size_t i = 0; i < playing_.size(); ++i) {
    if (connections_[i].closed) continue;
    news = news || HasNews(playing_[i], now);
    const uint32_t due = NextRelease(playing_[i], now);
    if (due != 0) next = std::min(next, due);
  }
  // Never wakes before what was asked. Asked for 10 ms at 1000, with nothing readable and the next
  // piece due at 1300 within the cap, the clock goes to 1300.
  if (!news) wake = std::max(wake, next);
  clock_.Advance(wake - now);
}

void ReplyPlayer::SleepUntil(uint64_t nanoseconds) {
  // Moves the fake clock to an absolute time in nanoseconds, without looking at pending pieces.
  clock_.AdvanceTo(nanoseconds);
}

}  // namespace velmora::fuzz
