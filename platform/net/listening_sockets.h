// Listening TCP sockets: the server half of the sockets layer (sockets.h), standing
// in for Winsock's bind, listen and accept over POSIX sockets.
//
// Offers: binding a stream socket to an IPv4 address and port, listening, and taking
// one waiting connection without blocking. A taken connection is non-blocking and not
// inherited by child programs from the start (accept4): on Linux an accepted socket
// does not inherit the listener's non-blocking mode as it does under Winsock. Results
// and errors follow sockets.h (kSocketError or kInvalidSocket, the Winsock code in
// LastSocketError()).
//
// Does not: listen on IPv6, or pass a connection's first bytes along with it.
#pragma once

#include <cstdint>

#include "platform/net/sockets.h"

namespace velmora::platform {

// 127.0.0.1 in network byte order.
Ipv4Address LoopbackAddress();
// Whether the address (network byte order) is one of 127.0.0.0/8.
bool IsLoopbackAddress(Ipv4Address address);

// Binds the socket to the address (network byte order) and port (host byte order).
int32_t BindSocket(SocketHandle socket, Ipv4Address address, uint16_t port);
int32_t ListenOnSocket(SocketHandle socket, int32_t backlog);
// Takes one waiting connection: its socket, non-blocking, and the peer's address in
// `peer`; kInvalidSocket when none waits (kWouldBlock) or on failure.
SocketHandle AcceptConnection(SocketHandle listener, Ipv4Address* peer);
// The port (host byte order) that a bound socket has, 0 on failure.
uint16_t GetSocketLocalPort(SocketHandle socket);

}  // namespace velmora::platform
