// Who made a connection: the user that owns the socket at the far end of a TCP
// connection over the loopback interface.
//
// Every user of the machine reaches the loopback interface; a server that runs what it
// is sent (the debug server runs posted Lua) must serve only the user it runs as. The
// kernel lists each TCP socket with its owner in /proc/net/tcp and /proc/net/tcp6: the
// peer's socket is the one whose own address and port are the connection's far end and
// whose far end is ours.
//
// Does not: look across network namespaces, or find peers on other machines (they are
// no one's here).
#pragma once

#include "platform/net/sockets.h"

namespace velmora::platform {

// Whether the peer of an accepted connection belongs to the user this program runs as
// (its effective user). False when the peer's socket cannot be found.
bool IsPeerOfThisUser(SocketHandle socket);

}  // namespace velmora::platform
