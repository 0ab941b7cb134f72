/*
 * A lookup asks either the fake source captured when it was built, or one heap-held getaddrinfo_a
 * request whose gai_error it checks on each Poll. Once the request is done, Poll turns the first
 * IPv4 result into an answer and frees the request. A request still running when its lookup is
 * destroyed is cancelled or, failing that, moved to a mutex-guarded list. Each later real lookup
 * prunes that list of finished requests.
 */
#include "platform/net/name_lookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <list>
#include <memory>
#include <mutex>

namespace velmora::platform {

// One request of glibc's asynchronous resolver; its control block must stay in place
// until the resolver has finished with it.
struct ResolverRequest {
  // control.ar_name points into host and control.ar_request at hints, so both must live exactly as
  // long as control does.
  explicit ResolverRequest(const std::string& name) : host(name) {
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    control.ar_name = host.c_str();
    control.ar_request = &hints;
  }
  ~ResolverRequest() {
    if (control.ar_result) freeaddrinfo(control.ar_result);
  }
  ResolverRequest(const ResolverRequest&) = delete;
  ResolverRequest& operator=(const ResolverRequest&) = delete;

  bool Finished() { return gai_error(&control) != EAI_INPROGRESS; }

  std::string host;
  addrinfo hints{};
  gaicb control{};
};

namespace {

NameLookupSource* g_source = nullptr;

// Requests dropped while the resolver still worked on them: freed once it is done.
std::mutex g_abandonedMutex;
std::list<std::unique_ptr<ResolverRequest>> g_abandoned;

void ReapAbandoned() {
  std::lock_guard<std::mutex> lock(g_abandonedMutex);
  // remove_if destroys each finished request, and the destructor frees its result list.
  g_abandoned.remove_if([](const std::unique_ptr<ResolverRequest>& request) { return request->Finished(); });
}

LookupAnswer Failed(int32_t error) {
  LookupAnswer answer;
  answer.status = LookupAnswer::kFailed;
  answer.error = error;
  return answer;
}

}  // namespace

NameLookup::NameLookup(const std::string& host) : host_(host), source_(g_source) {
  // With a fake source, no resolver request is made; Poll asks the source instead.
  if (source_) return;
  ReapAbandoned();
  if (host_.empty()) {
    answer_ = Failed(SocketErrorCode::kHostNotFound);
    return;
  }
  auto request = std::make_unique<ResolverRequest>(host_);
  gaicb* list[] = {&request->control};
  const int started = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
  if (started != 0) {
    answer_ = Failed(SocketErrorFromLookup(started, errno));
    return;
  }
  // The request is released only after a successful start, so a failed start frees it at once.
  request_ = request.release();
}

NameLookup::~NameLookup() {
  if (!request_) return;
  std::unique_ptr<ResolverRequest> request(request_);
  // A request that is already finished, or that the cancel stopped, is freed when request goes out
  // of scope. Only EAI_NOTCANCELED keeps it alive in the abandoned list.
  if (!request->Finished() && gai_cancel(&request->control) == EAI_NOTCANCELED) {
    std::lock_guard<std::mutex> lock(g_abandonedMutex);
    g_abandoned.push_back(std::move(request));
  }
}

LookupAnswer NameLookup::Poll() {
  if (answer_.status != LookupAnswer::kPending) return answer_;
  if (source_) {
    answer_ = source_->Answer(host_, ++polls_);
    return answer_;
  }
  if (!request_ || !request_->Finished()) return answer_;
  const int result = gai_error(&request_->control);
  if (result != 0) {
    answer_ = Failed(SocketErrorFromLookup(result, errno));
  } else {
    // The answer starts as kNoData, so a result list without an IPv4 entry that has an address
    // counts as failed.
    answer_ = Failed(SocketErrorCode::kNoData);
    for (const addrinfo* entry = request_->control.ar_result; entry; entry = entry->ai_next) {
      if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
      answer_.status = LookupAnswer::kFound;
      answer_.error = 0;
      answer_.address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  // The request is freed as soon as the answer is taken, so the destructor has nothing left to
  // cancel.
  delete request_;
  request_ = nullptr;
  return answer_;
}

void SetNameLookupSource(NameLookupSource* source) {
  g_source = source;
}

LookupAnswer FakeNameLookup::Answer(const std::string& host, uint32_t polls) {
  // The host is counted on the first poll only, so one lookup polled five times counts once.
  if (polls == 1) ++asked_[host];
  LookupAnswer answer;
  // With pendingPolls 2, polls 1 and 2 answer pending and poll 3 answers. A known host comes
  // before a listed failure, and kHostNotFound comes otherwise.
  if (polls <= pendingPolls_) return answer;
  auto found = hosts_.find(host);
  if (found != hosts_.end()) {
    answer.status = LookupAnswer::kFound;
    answer.address = found->second;
    return answer;
  }
  auto failure = failures_.find(host);
  return Failed(failure != failures_.end() ? failure->second : SocketErrorCode::kHostNotFound);
}

}  // namespace velmora::platform
