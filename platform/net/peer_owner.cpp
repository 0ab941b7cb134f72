#include "platform/net/peer_owner.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace velmora::platform {
namespace {

// An IPv4 address and port as the kernel's tables print them: the address's four bytes
// read as a number of this machine, then the port, in hexadecimal.
std::string TableEntry(const sockaddr_in& address) {
  uint32_t raw = 0;
  std::memcpy(&raw, &address.sin_addr.s_addr, sizeof raw);
  char text[16];
  std::snprintf(text, sizeof text, "%08X:%04X", raw, ntohs(address.sin_port));
  return text;
}

// The same address as an IPv4-mapped IPv6 one (::ffff:a.b.c.d), as /proc/net/tcp6
// lists it.
std::string MappedTableEntry(const sockaddr_in& address) {
  return "0000000000000000FFFF0000" + TableEntry(address);
}

// Looks for the socket whose own end is `local` and far end `remote`; its owner in `uid`.
bool FindOwner(const char* table, const std::string& local, const std::string& remote, unsigned* uid) {
  FILE* file = std::fopen(table, "re");
  if (!file) return false;
  char line[512];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, file)) {
    char own[64], far[64];
    unsigned owner = 0;
    if (std::sscanf(line, " %*s %63s %63s %*s %*s %*s %*s %u", own, far, &owner) != 3) continue;
    found = local == own && remote == far;
    if (found) *uid = owner;
  }
  std::fclose(file);
  return found;
}

}  // namespace

bool IsPeerOfThisUser(SocketHandle socket) {
  sockaddr_in ours{}, theirs{};
  socklen_t length = sizeof ours;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&ours), &length) != 0 || ours.sin_family != AF_INET)
    return false;
  length = sizeof theirs;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&theirs), &length) != 0 ||
      theirs.sin_family != AF_INET)
    return false;
  unsigned owner = 0;
  const bool found = FindOwner("/proc/net/tcp", TableEntry(theirs), TableEntry(ours), &owner) ||
                     FindOwner("/proc/net/tcp6", MappedTableEntry(theirs), MappedTableEntry(ours), &owner);
  return found && owner == static_cast<unsigned>(::geteuid());
}

}  // namespace velmora::platform
