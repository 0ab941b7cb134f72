// Host names to IPv4 addresses without blocking: stands in for gethostbyname, which
// would hold the game thread for as long as a slow or unreachable name server takes.
//
// Offers a lookup that starts at once and is polled, once per frame by the engine,
// until it has an answer: the first IPv4 address of the name, or a Winsock error code
// (kHostNotFound for a name that does not exist, kTryAgain when the name server gave
// no answer, ...). glibc's asynchronous resolver (getaddrinfo_a) does the work on its
// own threads; a lookup dropped before its answer is cancelled, or left to finish and
// freed by a later lookup. Tests may put a fake source in place that answers from a
// table.
//
// Does not: take dotted addresses apart (ParseDottedAddress in sockets.h does; callers
// try it first), look up IPv6 addresses, or cache answers. An empty name is not found.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/net/sockets.h"

namespace velmora::platform {

struct LookupAnswer {
  enum Status { kPending, kFound, kFailed };
  Status status = kPending;
  Ipv4Address address = 0;  // network byte order, when found
  int32_t error = 0;        // Winsock code, when failed
};

class NameLookupSource;
struct ResolverRequest;

class NameLookup {
 public:
  // Starts looking `host` up.
  explicit NameLookup(const std::string& host);
  ~NameLookup();
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  // Never waits. Once found or failed, the answer stays.
  LookupAnswer Poll();
  const std::string& host() const { return host_; }

 private:
  std::string host_;
  LookupAnswer answer_;
  ResolverRequest* request_ = nullptr;
  NameLookupSource* source_ = nullptr;
  uint32_t polls_ = 0;
};

// Answers lookups in place of the resolver: `polls` counts the polls of one lookup
// from 1.
class NameLookupSource {
 public:
  virtual ~NameLookupSource() = default;
  virtual LookupAnswer Answer(const std::string& host, uint32_t polls) = 0;
};

// Replaces the resolver for lookups started from now on (nullptr puts it back). The
// caller keeps the source alive while those lookups live.
void SetNameLookupSource(NameLookupSource* source);

// Answers names from a table after `pendingPolls` polls that find nothing yet; other
// names are not found (kHostNotFound).
class FakeNameLookup : public NameLookupSource {
 public:
  void AddHost(const std::string& host, Ipv4Address address) { hosts_[host] = address; }
  void AddFailure(const std::string& host, int32_t error) { failures_[host] = error; }
  void SetPendingPolls(uint32_t polls) { pendingPolls_ = polls; }
  // How often each name was looked up so far.
  const std::map<std::string, uint32_t>& asked() const { return asked_; }

  LookupAnswer Answer(const std::string& host, uint32_t polls) override;

 private:
  std::map<std::string, Ipv4Address> hosts_;
  std::map<std::string, int32_t> failures_;
  std::map<std::string, uint32_t> asked_;
  uint32_t pendingPolls_ = 0;
};

// Holds a fake resolver in place for the lifetime of the object.
class ScopedFakeNameLookup : public FakeNameLookup {
 public:
  ScopedFakeNameLookup() { SetNameLookupSource(this); }
  ~ScopedFakeNameLookup() override { SetNameLookupSource(nullptr); }
};

}  // namespace velmora::platform
