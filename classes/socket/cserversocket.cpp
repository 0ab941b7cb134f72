/*
 * Runs the polled loopback server. Update opens the listener when needed, drops finished, idle or
 * failing connections, and polls every socket without waiting. It then accepts at most one
 * connection, reads the ready ones and sends what they queued. Connections live in a map from
 * socket to owned actor. Sockets to drop are collected in marked_ and erased by RemoveMarked after
 * each pass.
 */
#include "classes/socket/cserversocket.h"

#include "classes/system/ctimer.h"
#include "platform/net/listening_sockets.h"
#include "platform/net/peer_owner.h"

namespace velmora {
namespace {

// Error positions: the places that record a failure.
constexpr int32_t kSocketFailed = 175;
constexpr int32_t kBindFailed = 203;
constexpr int32_t kListenFailed = 209;
constexpr int32_t kSelectFailed = 254;
constexpr int32_t kAcceptFailed = 271;

// The number of connections the system may hold waiting before Accept takes them.
constexpr int32_t kBacklog = 128;

}  // namespace

CServerSocket::CServerSocket(CActorFactory* factory, uint16_t port) : factory_(factory), port_(port) {
  platform::StartSockets();
}

CServerSocket::~CServerSocket() {
  Close();
  platform::StopSockets();
}

bool CServerSocket::Update() {
  // A failed Listen leaves listener_ invalid, so every later Update tries to listen again.
  if (listener_ == platform::kInvalidSocket && Listen()) return true;

  platform::SocketSet readable;
  platform::SocketSet writable;
  readable.Add(listener_);
  const uint32_t now = CTimer::GetInstance()->GetTime();
  for (auto& [socket, actor] : actors_) {
    // Unsigned subtraction keeps the idle age right when the millisecond timer wraps around.
    if (actor->IsFinished() || now - actor->GetLastProgress() >= kIdleLimit) {
      actor->Close();
      marked_.push_back(socket);
      continue;
    }
    // A peer that leaves its answers unread sends no more requests for now; the ones it
    // sent are answered once it has taken them.
    if (actor->GetQueuedSize() < kOutputLimit && actor->ResumeInput()) {
      actor->Close();
      marked_.push_back(socket);
      continue;
    }
    if (actor->GetQueuedSize() < kOutputLimit) readable.Add(socket);
    if (actor->HasOutput()) writable.Add(socket);
  }
  RemoveMarked();

  // With a zero timeout the poll only reports which sockets are ready and never holds up the
  // frame.
  int32_t ready = platform::SelectSockets(&readable, &writable, nullptr, 0);
  if (ready == platform::kSocketError) {
    SetError(kSelectFailed);
    Close();
    return true;
  }
  if (ready == 0) return true;

  if (readable.Contains(listener_)) {
    // ready counts the listener as well, so it is taken off before the connection loop uses up the
    // rest.
    --ready;
    if (Accept()) return true;
  }
  for (auto& [socket, actor] : actors_) {
    if (ready <= 0) break;
    if (!readable.Contains(socket)) continue;
    --ready;
    // A true Receive marks the connection, and it is erased after the loop; erasing here would
    // break the map iteration.
    if (actor->Receive()) marked_.push_back(socket);
  }
  RemoveMarked();
  // Answers made in the read pass go out at once when the connection takes them.
  for (auto& [socket, actor] : actors_) {
    if (actor->HasOutput() && actor->Send()) marked_.push_back(socket);
  }
  RemoveMarked();
  return false;
}

bool CServerSocket::Listen() {
  listener_ = platform::OpenStreamSocket();
  if (listener_ == platform::kInvalidSocket) {
    SetError(kSocketFailed);
    return true;
  }
  platform::SetSocketNonBlocking(listener_, true);
  platform::SetSocketLinger(listener_, false, 0);
  platform::SetSocketReuseAddress(listener_, true);
  platform::SetSocketNoDelay(listener_, true);
  if (platform::BindSocket(listener_, platform::LoopbackAddress(), port_) == platform::kSocketError) {
    SetError(kBindFailed);
    Close();
    return true;
  }
  if (platform::ListenOnSocket(listener_, kBacklog) == platform::kSocketError) {
    SetError(kListenFailed);
    Close();
    return true;
  }
  return false;
}

bool CServerSocket::Accept() {
  platform::Ipv4Address peer = 0;
  const platform::SocketHandle socket = platform::AcceptConnection(listener_, &peer);
  if (socket == platform::kInvalidSocket) {
    SetError(kAcceptFailed);
    Close();
    return true;
  }
  // Only the loopback interface listens; anything else is refused all the same, and
  // so is another user's connection.
  if (!platform::IsLoopbackAddress(peer)) {
    platform::CloseSocket(socket);
    return false;
  }
  if (!platform::IsPeerOfThisUser(socket)) {
    platform::CloseSocket(socket);
    factory_->OnRefused(platform::FormatDottedAddress(peer));
    return false;
  }
  platform::SetSocketNoDelay(socket, true);
  // reset deletes any actor still stored under this socket handle before the new one takes its
  // place.
  actors_[socket].reset(factory_->Create(socket, platform::FormatDottedAddress(peer)));
  return false;
}

void CServerSocket::Close() {
  if (listener_ != platform::kInvalidSocket) {
    platform::ShutdownSocket(listener_);
    platform::CloseSocket(listener_);
    listener_ = platform::kInvalidSocket;
  }
  actors_.clear();
  marked_.clear();
}

int32_t CServerSocket::SetError(int32_t position) {
  errorPosition_ = position;
  // Every failure path calls SetError before Close, so the code recorded is the failing call's and
  // not the close's.
  errorCode_ = platform::LastSocketError();
  return errorCode_;
}

void CServerSocket::RemoveMarked() {
  for (platform::SocketHandle socket : marked_) actors_.erase(socket);
  marked_.clear();
}

}  // namespace velmora
