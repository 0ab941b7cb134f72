// TCP sockets: stands in for the part of Windows Sockets that the engine's polled
// clients and servers use, over POSIX sockets.
//
// Offers IPv4 stream sockets by handle, the non-blocking switch, the socket options
// the engine sets, connect, send, receive, shutdown and close, the pending error of a
// connect, and a readiness test over small sets of sockets with Winsock's meaning.
// Results follow Winsock: a call that fails returns kSocketError (or kInvalidSocket)
// and leaves the reason in LastSocketError() as a Winsock error code (errno values are
// translated, see socket_errors.h); a successful call leaves the last error as it was.
//
// Where Linux differs from Winsock, the seam answers as Winsock would:
// - A non-blocking connect that is under way fails with kWouldBlock (Linux says
//   EINPROGRESS).
// - A connect that failed (refused, unreachable) is never reported writable by
//   SelectSockets: it shows in the exception set, and GetSocketPendingError gives its
//   code. Linux itself reports such a socket as writable and readable.
// - Sending never raises SIGPIPE: a peer that has gone fails the send with a code.
// - Sets hold at most kSocketSetCapacity sockets, as Winsock's default fd_set; a
//   socket that does not fit is not added.
//
// Tests may put a source of their own in place of the system's sockets: a peer played
// in memory, whose bytes and pauses they choose.
//
// Does not: resolve names (name_lookup.h does, without blocking), speak IPv6 or UDP,
// or listen and accept (a server adds those beside these calls).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/socket_errors.h"

namespace velmora::platform {

// A socket of the layer; kInvalidSocket stands for none.
using SocketHandle = int32_t;
constexpr SocketHandle kInvalidSocket = -1;
// What a failed call returns (Winsock's SOCKET_ERROR).
constexpr int32_t kSocketError = -1;
// An IPv4 address in network byte order, as Winsock's in_addr holds it.
using Ipv4Address = uint32_t;
// What ParseDottedAddress answers for a text that is no address (INADDR_NONE).
constexpr Ipv4Address kNoAddress = 0xFFFFFFFFu;

// Windows Sockets is started once per user and stopped by the last one: the engine's
// client sockets and its server each hold a reference while any of them lives. On
// Linux nothing needs starting; the count is kept so that the pairing can be checked.
void StartSockets();
void StopSockets();
int32_t SocketUsers();

// The Winsock error code of the last failed call on this thread.
int32_t LastSocketError();
void SetLastSocketError(int32_t code);

// A new IPv4 stream socket, blocking, not inherited by child programs.
SocketHandle OpenStreamSocket();
// Switches between blocking and non-blocking calls (ioctlsocket FIONBIO).
int32_t SetSocketNonBlocking(SocketHandle socket, bool nonBlocking);
// TCP_NODELAY.
int32_t SetSocketNoDelay(SocketHandle socket, bool on);
// SO_LINGER {on, seconds}; {false, 0} lets close return at once and send what is
// queued in the background.
int32_t SetSocketLinger(SocketHandle socket, bool on, uint16_t seconds);
// SO_REUSEADDR.
int32_t SetSocketReuseAddress(SocketHandle socket, bool on);

// Connects to the address and port (host byte order). Non-blocking: kSocketError
// with kWouldBlock while the connection is being made.
int32_t ConnectSocket(SocketHandle socket, Ipv4Address address, uint16_t port);
// Sends up to `size` bytes; the count sent or kSocketError (kWouldBlock when nothing
// fits now).
int32_t SendToSocket(SocketHandle socket, const void* data, int32_t size);
// Receives up to `size` bytes; the count, 0 when the peer has closed its side, or
// kSocketError (kWouldBlock when nothing has arrived).
int32_t ReceiveFromSocket(SocketHandle socket, void* data, int32_t size);
// Shuts both directions down (SD_BOTH).
int32_t ShutdownSocket(SocketHandle socket);
int32_t CloseSocket(SocketHandle socket);
// The socket's pending error (getsockopt SO_ERROR) as a Winsock code, 0 for none, in
// `code`. Reading it clears it, as on Linux.
int32_t GetSocketPendingError(SocketHandle socket, int32_t* code);

// inet_addr: a dotted IPv4 address (also the short and hexadecimal forms the C library
// accepts) in network byte order, or kNoAddress.
Ipv4Address ParseDottedAddress(const std::string& text);
// inet_ntoa: the dotted form of an address in network byte order.
std::string FormatDottedAddress(Ipv4Address address);

constexpr size_t kSocketSetCapacity = 64;

// A small set of sockets for SelectSockets (Winsock's fd_set): insertion order, no
// duplicates, at most kSocketSetCapacity members.
class SocketSet {
 public:
  // False when the set is full (the socket is left out) or the handle is invalid.
  bool Add(SocketHandle socket);
  bool Contains(SocketHandle socket) const;
  void Remove(SocketHandle socket);
  void Clear() { count_ = 0; }
  size_t Size() const { return count_; }
  SocketHandle At(size_t index) const { return members_[index]; }

 private:
  std::array<SocketHandle, kSocketSetCapacity> members_{};
  size_t count_ = 0;
};

// Waits up to `waitMilliseconds` (0: only looks) until a socket of a set is ready:
// readable (data, a closed peer, or an error to collect), writable (a connect has
// succeeded and data can be sent), or exceptional (a connect has failed). Each given
// set keeps only its ready members; null sets are not watched. The number of ready
// memberships over all sets, 0 when none, or kSocketError.
int32_t SelectSockets(SocketSet* readable, SocketSet* writable, SocketSet* exceptional,
                      uint32_t waitMilliseconds);

// Answers the calls above in place of the system. While a source is set, every socket
// made is one of its own; the options, the shutdown and the non-blocking switch succeed
// without a word, and a select only looks (it never waits). Failures leave their code
// with SetLastSocketError, as the system's calls do.
class SocketSource {
 public:
  virtual ~SocketSource() = default;
  virtual SocketHandle Open() = 0;
  virtual int32_t Connect(SocketHandle socket, Ipv4Address address, uint16_t port) = 0;
  virtual int32_t Send(SocketHandle socket, const void* data, int32_t size) = 0;
  virtual int32_t Receive(SocketHandle socket, void* data, int32_t size) = 0;
  virtual int32_t Close(SocketHandle socket) = 0;
  virtual int32_t PendingError(SocketHandle socket, int32_t* code) = 0;
  virtual int32_t Select(SocketSet* readable, SocketSet* writable, SocketSet* exceptional) = 0;
};

// Replaces the system's sockets for the calls from now on (nullptr puts them back). The
// caller keeps the source alive and closes nothing of it across the change.
void SetSocketSource(SocketSource* source);

}  // namespace velmora::platform
