// The error codes of the sockets layer: Windows Sockets' numbers, which the engine
// records and shows to scripts, and their translation from Linux's errno values and
// name-lookup results.
//
// An errno value without a Winsock counterpart becomes kInvalidArgument.
#pragma once

#include <cstdint>

namespace velmora::platform {

namespace SocketErrorCode {
constexpr int32_t kNotEnoughMemory = 8;  // WSA_NOT_ENOUGH_MEMORY
constexpr int32_t kInterrupted = 10004;  // WSAEINTR
constexpr int32_t kAccessDenied = 10013;
constexpr int32_t kBadAddress = 10014;
constexpr int32_t kInvalidArgument = 10022;
constexpr int32_t kTooManyOpenSockets = 10024;
constexpr int32_t kWouldBlock = 10035;  // WSAEWOULDBLOCK
constexpr int32_t kInProgress = 10036;
constexpr int32_t kAlreadyInProgress = 10037;
constexpr int32_t kNotASocket = 10038;
constexpr int32_t kDestinationRequired = 10039;
constexpr int32_t kMessageTooLong = 10040;
constexpr int32_t kWrongProtocolType = 10041;
constexpr int32_t kBadProtocolOption = 10042;
constexpr int32_t kProtocolNotSupported = 10043;
constexpr int32_t kSocketTypeNotSupported = 10044;
constexpr int32_t kOperationNotSupported = 10045;
constexpr int32_t kProtocolFamilyNotSupported = 10046;
constexpr int32_t kAddressFamilyNotSupported = 10047;
constexpr int32_t kAddressInUse = 10048;
constexpr int32_t kAddressNotAvailable = 10049;
constexpr int32_t kNetworkDown = 10050;
constexpr int32_t kNetworkUnreachable = 10051;
constexpr int32_t kNetworkReset = 10052;
constexpr int32_t kConnectionAborted = 10053;
constexpr int32_t kConnectionReset = 10054;  // WSAECONNRESET
constexpr int32_t kNoBufferSpace = 10055;
constexpr int32_t kAlreadyConnected = 10056;
constexpr int32_t kNotConnected = 10057;
constexpr int32_t kShutDown = 10058;
constexpr int32_t kTimedOut = 10060;
constexpr int32_t kConnectionRefused = 10061;  // WSAECONNREFUSED
constexpr int32_t kNameLoop = 10062;
constexpr int32_t kNameTooLong = 10063;
constexpr int32_t kHostDown = 10064;
constexpr int32_t kHostUnreachable = 10065;
constexpr int32_t kHostNotFound = 11001;  // WSAHOST_NOT_FOUND
constexpr int32_t kTryAgain = 11002;      // WSATRY_AGAIN
constexpr int32_t kNoRecovery = 11003;    // WSANO_RECOVERY
constexpr int32_t kNoData = 11004;        // WSANO_DATA
}  // namespace SocketErrorCode

// The Winsock code of an errno value of a socket call.
int32_t SocketErrorFromErrno(int errnoValue);

// The Winsock code of a failed name lookup (a getaddrinfo result; EAI_SYSTEM takes
// `errnoValue`).
int32_t SocketErrorFromLookup(int lookupResult, int errnoValue);

}  // namespace velmora::platform
