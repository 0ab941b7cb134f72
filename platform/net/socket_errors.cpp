/*
 * Two switch tables from Linux error values to the Windows Sockets numbers the header declares:
 * one for errno values of socket calls, one for getaddrinfo results. Several errno values can
 * share one code (EACCES and EPERM both give kAccessDenied). Values the tables do not list fall to
 * a fixed default in each.
 */
#include "platform/net/socket_errors.h"

#include <netdb.h>

#include <cerrno>

namespace velmora::platform {

int32_t SocketErrorFromErrno(int errnoValue) {
  using namespace SocketErrorCode;
  switch (errnoValue) {
    // On Linux, EAGAIN and EWOULDBLOCK are the same value, so one case covers both; listing both
    // would be a duplicate case label and would not compile.
    case EWOULDBLOCK:
      return kWouldBlock;  // EAGAIN too
    case EINPROGRESS:
      return kInProgress;
    case EALREADY:
      return kAlreadyInProgress;
    case EINTR:
      return kInterrupted;
    case EACCES:
    case EPERM:
      return kAccessDenied;
    case EFAULT:
      return kBadAddress;
    case EINVAL:
      return kInvalidArgument;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenSockets;
    case EBADF:
    case ENOTSOCK:
      return kNotASocket;
    case EDESTADDRREQ:
      return kDestinationRequired;
    case EMSGSIZE:
      return kMessageTooLong;
    case EPROTOTYPE:
      return kWrongProtocolType;
    case ENOPROTOOPT:
      return kBadProtocolOption;
    case EPROTONOSUPPORT:
      return kProtocolNotSupported;
    case ESOCKTNOSUPPORT:
      return kSocketTypeNotSupported;
    case EOPNOTSUPP:
      return kOperationNotSupported;
    case EPFNOSUPPORT:
      return kProtocolFamilyNotSupported;
    case EAFNOSUPPORT:
      return kAddressFamilyNotSupported;
    case EADDRINUSE:
      return kAddressInUse;
    case EADDRNOTAVAIL:
      return kAddressNotAvailable;
    case ENETDOWN:
      return kNetworkDown;
    case ENETUNREACH:
      return kNetworkUnreachable;
    case ENETRESET:
      return kNetworkReset;
    case ECONNABORTED:
      return kConnectionAborted;
    // A send to a peer that has gone: Winsock reports the reset.
    case EPIPE:
    case ECONNRESET:
      return kConnectionReset;
    // ENOMEM has no socket code of its own and shares kNoBufferSpace with ENOBUFS.
    case ENOBUFS:
    case ENOMEM:
      return kNoBufferSpace;
    case EISCONN:
      return kAlreadyConnected;
    case ENOTCONN:
      return kNotConnected;
    case ESHUTDOWN:
      return kShutDown;
    case ETIMEDOUT:
      return kTimedOut;
    case ECONNREFUSED:
      return kConnectionRefused;
    case ELOOP:
      return kNameLoop;
    case ENAMETOOLONG:
      return kNameTooLong;
    case EHOSTDOWN:
      return kHostDown;
    case EHOSTUNREACH:
      return kHostUnreachable;
    // Unlisted errno values, including ones passed by mistake, become kInvalidArgument.
    default:
      return kInvalidArgument;
  }
}

int32_t SocketErrorFromLookup(int lookupResult, int errnoValue) {
  using namespace SocketErrorCode;
  switch (lookupResult) {
    case EAI_NONAME:
      return kHostNotFound;
    case EAI_AGAIN:
      return kTryAgain;
    // A name that exists but has no address of the asked family counts as no data, not as not
    // found.
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
      return kNoData;
    case EAI_MEMORY:
      return kNotEnoughMemory;
    // EAI_SYSTEM means the cause is in errno, so errnoValue must be captured right after the
    // failing call.
    case EAI_SYSTEM:
      return SocketErrorFromErrno(errnoValue);
    // Any other lookup result, such as EAI_FAIL, becomes kNoRecovery.
    default:
      return kNoRecovery;
  }
}

}  // namespace velmora::platform
