/*
 * Winsock-style socket calls over POSIX descriptors: each failure stores errno, translated to a
 * Winsock code, in a per-thread last error and returns kSocketError or kInvalidSocket. A
 * SocketSource set through SetSocketSource takes over opening, connecting, sending, receiving,
 * closing, pending errors and select, while the option setters and shutdown then just return 0.
 * Non-blocking connects are tracked in a mutex-guarded set from ConnectSocket until SelectSockets
 * sees them writable or CloseSocket drops them. While tracked, a socket's error shows up in the
 * exceptional set and not as readable or writable.
 */
#include "platform/net/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

namespace velmora::platform {
namespace {

// Counts StartSockets calls not yet matched by StopSockets. Nothing here refuses work when the
// count is zero.
std::atomic<int32_t> g_users{0};
// Because the value is per thread, one thread's failure never overwrites the code another thread
// is about to read.
thread_local int32_t t_lastError = 0;
SocketSource* g_socketSource = nullptr;

// Records errno as the last error and answers `result` (the failure value).
template <typename T>
T Fail(T result) {
  t_lastError = SocketErrorFromErrno(errno);
  return result;
}

int32_t SetIntOption(SocketHandle socket, int level, int name, int value) {
  if (setsockopt(socket, level, name, &value, sizeof value) != 0) return Fail(kSocketError);
  return 0;
}

// Sockets whose non-blocking connect is under way: until SelectSockets sees the outcome,
// an error on one of them is a failed connect rather than a broken connection.
class ConnectingSockets {
 public:
  void Add(SocketHandle socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.insert(socket);
  }
  void Remove(SocketHandle socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.erase(socket);
  }
  bool Contains(SocketHandle socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    return sockets_.count(socket) != 0;
  }

 private:
  std::mutex mutex_;
  std::set<SocketHandle> sockets_;
};

ConnectingSockets& Connecting() {
  static ConnectingSockets sockets;
  return sockets;
}

}  // namespace

void StartSockets() {
  ++g_users;
}

void StopSockets() {
  if (g_users > 0) --g_users;
}

int32_t SocketUsers() {
  return g_users;
}

int32_t LastSocketError() {
  return t_lastError;
}

void SetLastSocketError(int32_t code) {
  t_lastError = code;
}

void SetSocketSource(SocketSource* source) {
  g_socketSource = source;
}

SocketHandle OpenStreamSocket() {
  if (g_socketSource) return g_socketSource->Open();
  // SOCK_CLOEXEC keeps the socket from passing into child programs.
  int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handle < 0) return Fail(kInvalidSocket);
  return handle;
}

int32_t SetSocketNonBlocking(SocketHandle socket, bool nonBlocking) {
  if (g_socketSource) return 0;
  int flags = fcntl(socket, F_GETFL);
  if (flags < 0) return Fail(kSocketError);
  flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (fcntl(socket, F_SETFL, flags) != 0) return Fail(kSocketError);
  return 0;
}

int32_t SetSocketNoDelay(SocketHandle socket, bool on) {
  if (g_socketSource) return 0;
  return SetIntOption(socket, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

int32_t SetSocketLinger(SocketHandle socket, bool on, uint16_t seconds) {
  if (g_socketSource) return 0;
  // The linger time is in whole seconds; with on false, the kernel does not linger and ignores the
  // seconds.
  linger value{on ? 1 : 0, seconds};
  if (setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0) return Fail(kSocketError);
  return 0;
}

int32_t SetSocketReuseAddress(SocketHandle socket, bool on) {
  if (g_socketSource) return 0;
  return SetIntOption(socket, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

int32_t ConnectSocket(SocketHandle socket, Ipv4Address address, uint16_t port) {
  if (g_socketSource) return g_socketSource->Connect(socket, address, port);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = address;
  int result;
  do {
    result = ::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  // A non-blocking socket reports EINPROGRESS here. That is turned into kWouldBlock, and the
  // socket is tracked until SelectSockets sees the outcome.
  if (errno == EINPROGRESS) {
    Connecting().Add(socket);
    t_lastError = SocketErrorCode::kWouldBlock;
    return kSocketError;
  }
  return Fail(kSocketError);
}

int32_t SendToSocket(SocketHandle socket, const void* data, int32_t size) {
  // A negative size is refused with kInvalidArgument before the source or the kernel sees it.
  if (size < 0) {
    t_lastError = SocketErrorCode::kInvalidArgument;
    return kSocketError;
  }
  if (g_socketSource) return g_socketSource->Send(socket, data, size);
  ssize_t sent;
  do {
    // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE; the EPIPE that comes back
    // instead maps to kConnectionReset.
    sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return Fail(kSocketError);
  return static_cast<int32_t>(sent);
}

int32_t ReceiveFromSocket(SocketHandle socket, void* data, int32_t size) {
  if (size < 0) {
    t_lastError = SocketErrorCode::kInvalidArgument;
    return kSocketError;
  }
  if (g_socketSource) return g_socketSource->Receive(socket, data, size);
  ssize_t received;
  do {
    received = ::recv(socket, data, static_cast<size_t>(size), 0);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return Fail(kSocketError);
  // A result of 0 when size is above 0 means the peer closed its end.
  return static_cast<int32_t>(received);
}

int32_t ShutdownSocket(SocketHandle socket) {
  if (g_socketSource) return 0;
  if (::shutdown(socket, SHUT_RDWR) != 0) return Fail(kSocketError);
  return 0;
}

int32_t CloseSocket(SocketHandle socket) {
  if (g_socketSource) return g_socketSource->Close(socket);
  // The socket leaves the connecting set before close, so a later socket that gets the same
  // descriptor number is not taken for a connect under way.
  Connecting().Remove(socket);
  // Linux closes the descriptor even when close reports an interruption.
  if (::close(socket) != 0 && errno != EINTR) return Fail(kSocketError);
  return 0;
}

int32_t GetSocketPendingError(SocketHandle socket, int32_t* code) {
  if (g_socketSource) return g_socketSource->PendingError(socket, code);
  int value = 0;
  socklen_t length = sizeof value;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &value, &length) != 0) return Fail(kSocketError);
  // Sets code to 0 for no pending error, else to the Winsock translation; code may be null.
  if (code) *code = value == 0 ? 0 : SocketErrorFromErrno(value);
  return 0;
}

Ipv4Address ParseDottedAddress(const std::string& text) {
  // For text it cannot parse, inet_addr returns INADDR_NONE, which is also the value of
  // 255.255.255.255.
  return inet_addr(text.c_str());
}

std::string FormatDottedAddress(Ipv4Address address) {
  in_addr value{};
  value.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &value, text, sizeof text);
  return text;
}

bool SocketSet::Add(SocketHandle socket) {
  // Negative handles are refused, a duplicate is accepted without taking a second slot, and a full
  // set refuses new members.
  if (socket < 0) return false;
  if (Contains(socket)) return true;
  if (count_ == members_.size()) return false;
  members_[count_++] = socket;
  return true;
}

bool SocketSet::Contains(SocketHandle socket) const {
  for (size_t i = 0; i < count_; ++i)
    if (members_[i] == socket) return true;
  return false;
}

void SocketSet::Remove(SocketHandle socket) {
  for (size_t i = 0; i < count_; ++i) {
    if (members_[i] != socket) continue;
    // Later members shift down one place, keeping the order in which they were added.
    for (size_t j = i + 1; j < count_; ++j) members_[j - 1] = members_[j];
    --count_;
    return;
  }
}

int32_t SelectSockets(SocketSet* readable, SocketSet* writable, SocketSet* exceptional,
                      uint32_t waitMilliseconds) {
  if (g_socketSource) return g_socketSource->Select(readable, writable, exceptional);
  // One poll entry per socket, whatever sets it is in.
  std::array<pollfd, 3 * kSocketSetCapacity> entries{};
  size_t count = 0;
  auto watch = [&](SocketSet* set, short events) {
    if (!set) return;
    for (size_t i = 0; i < set->Size(); ++i) {
      const SocketHandle socket = set->At(i);
      size_t at = 0;
      while (at < count && entries[at].fd != socket) ++at;
      if (at == count) entries[count++] = pollfd{socket, 0, 0};
      entries[at].events |= events;
    }
  };
  watch(readable, POLLIN);
  watch(writable, POLLOUT);
  watch(exceptional, POLLPRI);

  // Waits above INT_MAX milliseconds, such as 0xFFFFFFFF, wait without limit, and 0 checks without
  // waiting.
  const int timeout = waitMilliseconds > 0x7FFFFFFFu ? -1 : static_cast<int>(waitMilliseconds);
  int result;
  do {
    result = ::poll(entries.data(), count, timeout);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return Fail(kSocketError);
  for (size_t i = 0; i < count; ++i) {
    // A closed or never-opened descriptor fails the whole call with kNotASocket, and no set is
    // changed.
    if (entries[i].revents & POLLNVAL) {
      t_lastError = SocketErrorCode::kNotASocket;
      return kSocketError;
    }
  }

  auto revents = [&](SocketHandle socket) -> short {
    for (size_t i = 0; i < count; ++i)
      if (entries[i].fd == socket) return entries[i].revents;
    return 0;
  };
  // The outcome of a connect under way: failed with an error, made once writable.
  auto connectFailed = [&](SocketHandle socket, short events) {
    // Only sockets whose connect is under way are judged here. An error marks the connect failed
    // and keeps the socket tracked, while writability ends the tracking, so later checks see an
    // ordinary socket.
    if (!Connecting().Contains(socket)) return false;
    if (events & POLLERR) return true;
    if (events & POLLOUT) Connecting().Remove(socket);
    return false;
  };
  int32_t ready = 0;
  // Each set is rebuilt with only its ready members, and ready adds up their counts, so a socket
  // ready in two sets counts twice.
  auto keep = [&](SocketSet* set, auto isReady) {
    if (!set) return;
    SocketSet kept;
    for (size_t i = 0; i < set->Size(); ++i) {
      const SocketHandle socket = set->At(i);
      if (isReady(socket, revents(socket))) kept.Add(socket);
    }
    *set = kept;
    ready += static_cast<int32_t>(kept.Size());
  };
  keep(readable, [&](SocketHandle socket, short events) {
    // POLLHUP and POLLERR count as readable, so the receive that follows reports the close or the
    // error.
    return (events & (POLLIN | POLLHUP | POLLERR)) != 0 && !connectFailed(socket, events);
  });
  keep(writable, [&](SocketHandle socket, short events) {
    return (events & (POLLOUT | POLLERR)) != 0 && !connectFailed(socket, events);
  });
  keep(exceptional, [&](SocketHandle socket, short events) {
    // A failed connect appears only in this set, since the readable and writable checks above
    // leave it out.
    return (events & POLLPRI) || connectFailed(socket, events);
  });
  return ready;
}

}  // namespace velmora::platform
