/*
 * Implements the non-blocking test client and its helpers. Send queues bytes in an outbox that
 * Flush drains without waiting, Pump flushes and then appends whatever has arrived to received_,
 * and Responses splits received_ into HTTP responses framed by Content-Length. The port helpers
 * draw random ports for a caller-supplied test, and PollUntil alternates a poll and a check.
 */
#include "tests/support/tcp_test_client.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <thread>

namespace velmora::test {

TcpTestClient::TcpTestClient(uint16_t port, const std::string& address) {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &target.sin_addr);
  // A failed connect closes the socket, so connected() answers false and connectError_ keeps
  // errno; a failed socket() leaves connectError_ at 0.
  if (socket_ >= 0 && ::connect(socket_, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    connectError_ = errno;
    Close();
  }
}

TcpTestClient::~TcpTestClient() {
  Close();
}

void TcpTestClient::Send(const std::string& bytes) {
  outbox_ += bytes;
  Flush();
}

void TcpTestClient::Flush() {
  while (socket_ >= 0 && !outbox_.empty()) {
    // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE. A partial send removes only the bytes
    // taken, and a full buffer or any error but EINTR leaves the rest queued.
    const ssize_t n = ::send(socket_, outbox_.data(), outbox_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      outbox_.erase(0, static_cast<size_t>(n));
    } else if (errno != EINTR) {
      break;
    }
  }
}

void TcpTestClient::Pump() {
  Flush();
  char buffer[65536];
  // Reads until recv reports EAGAIN; end of stream or a hard error sets closedByPeer_, after which
  // nothing more is read.
  while (socket_ >= 0 && !closedByPeer_) {
    const ssize_t n = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      received_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      closedByPeer_ = true;
    } else if (errno == EAGAIN) {
      return;
    }
  }
}

void TcpTestClient::Close() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

// Parses received_ from the start on every call and stops at the first response with no
// Content-Length or an incomplete body. E.g. with "\r\n\r\n" at 40 and Content-Length 5, the body
// is bytes 44 to 48, so received_ needs at least 49 bytes, and the next search starts at 49.
std::vector<HttpResponse> TcpTestClient::Responses() const {
  std::vector<HttpResponse> responses;
  size_t at = 0;
  for (;;) {
    const size_t end = received_.find("\r\n\r\n", at);
    if (end == std::string::npos) break;
    HttpResponse response;
    response.head = received_.substr(at, end + 4 - at);
    const size_t field = response.head.find("\r\nContent-Length: ");
    if (field == std::string::npos) break;
    // 18 is the length of "\r\nContent-Length: ", so parsing starts at the digits; the header must
    // match that exact spelling and spacing.
    const size_t length = std::strtoul(response.head.c_str() + field + 18, nullptr, 10);
    if (received_.size() < end + 4 + length) break;
    response.body = received_.substr(end + 4, length);
    responses.push_back(response);
    at = end + 4 + length;
  }
  return responses;
}

std::unique_ptr<TcpTestClient> ConnectAsAnotherUser(uint16_t port) {
  constexpr long kNobody = 65534;
  // The system call itself changes the calling thread alone (the C library's wrapper
  // would change every thread); the socket belongs to the effective user that made it.
  if (geteuid() != 0 || syscall(SYS_setresuid, -1L, kNobody, -1L) != 0) return nullptr;
  auto client = std::make_unique<TcpTestClient>(port);
  // Failing to restore root aborts, so no later test runs as nobody.
  if (syscall(SYS_setresuid, -1L, 0L, -1L) != 0) std::abort();
  return client;
}

bool PollUntil(const std::function<void()>& poll, const std::function<bool()>& done,
               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Polls at least once, so a condition already met returns true even with a zero timeout.
    poll();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

std::unique_ptr<CServerSocket> ListenOnFreePort(CActorFactory* factory, uint16_t& port) {
  std::unique_ptr<CServerSocket> server;
  port = FindFreePort([&](uint16_t candidate) {
    server = std::make_unique<CServerSocket>(factory, candidate);
    server->Update();
    return server->IsListening();
  });
  // Each candidate replaced the previous server; when none listened, the last one is dropped and
  // the caller gets null.
  if (port == 0) server.reset();
  return server;
}

uint16_t FindFreePort(const std::function<bool(uint16_t)>& tryPort) {
  // Seeded once per process from the pid and the clock, so parallel test programs are unlikely to
  // draw the same ports.
  static std::mt19937 random(
      static_cast<uint32_t>(getpid()) * 7919u ^
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> range(20000, 32767);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const uint16_t port = static_cast<uint16_t>(range(random));
    if (tryPort(port)) return port;
  }
  return 0;
}

bool IsPortFree(uint16_t port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const int on = 1;
  // With SO_REUSEADDR, a port held only by connections in TIME_WAIT counts as free. The answer can
  // be stale by the time it is used.
  setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  ::close(probe);
  return free;
}

std::vector<std::string> NonLoopbackAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const in_addr address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    addresses.push_back(text);
  }
  freeifaddrs(list);
  return addresses;
}

}  // namespace velmora::test
