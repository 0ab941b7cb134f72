#include "engine/debug/cdebugactorfactory.h"

#include "engine/debug/cdebugactor.h"

namespace velmora {

CActor* CDebugActorFactory::Create(platform::SocketHandle socket, const std::string& peer) {
  return new CDebugActor(socket, peer, engine_);
}

}  // namespace velmora
