/*
 * Creates one debug actor per accepted connection, each bound to the factory's engine, and logs
 * refused peers through that engine.
 */
#include "engine/debug/cdebugactorfactory.h"

#include "engine/cvelmora.h"
#include "engine/debug/cdebugactor.h"

namespace velmora {

CActor* CDebugActorFactory::Create(platform::SocketHandle socket, const std::string& peer) {
  // The new actor is returned without being kept here.
  return new CDebugActor(socket, peer, engine_);
}

void CDebugActorFactory::OnRefused(const std::string& peer) {
  engine_->Log(1, "デバッグサーバ: 別のユーザーからの接続を拒否しました。(%s)", peer.c_str());
}

}  // namespace velmora
