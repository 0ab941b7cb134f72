/*
 * Thin wrappers over POSIX bind, listen, accept4 and getsockname. On failure each records errno,
 * as its Winsock code, through SetLastSocketError and returns the Winsock-style failure value.
 * Addresses stay in network byte order throughout; ports are converted to and from host order
 * here.
 */
#include "platform/net/listening_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace velmora::platform {
namespace {

int32_t FailWithErrno() {
  SetLastSocketError(SocketErrorFromErrno(errno));
  return kSocketError;
}

}  // namespace

Ipv4Address LoopbackAddress() {
  return htonl(INADDR_LOOPBACK);
}

bool IsLoopbackAddress(Ipv4Address address) {
  return (ntohl(address) >> 24) == 127;
}

int32_t BindSocket(SocketHandle socket, Ipv4Address address, uint16_t port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = address;
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return FailWithErrno();
  return 0;
}

int32_t ListenOnSocket(SocketHandle socket, int32_t backlog) {
  if (::listen(socket, backlog) != 0) return FailWithErrno();
  return 0;
}

SocketHandle AcceptConnection(SocketHandle listener, Ipv4Address* peer) {
  sockaddr_in remote{};
  socklen_t length = sizeof remote;
  int handle;
  // A signal that arrives during accept4 retries it rather than reporting kInterrupted.
  do {
    handle = ::accept4(listener, reinterpret_cast<sockaddr*>(&remote), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) {
    FailWithErrno();
    return kInvalidSocket;
  }
  // peer may be null when the caller does not need the address.
  if (peer) *peer = remote.sin_addr.s_addr;
  return handle;
}

uint16_t GetSocketLocalPort(SocketHandle socket) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    FailWithErrno();
    return 0;
  }
  return ntohs(local.sin_port);
}

}  // namespace velmora::platform
