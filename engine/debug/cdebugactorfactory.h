// Makes the debug server's actors, bound to the engine.
#pragma once

#include <string>

#include "classes/socket/cactor.h"

namespace velmora {

class CVelmora;

class CDebugActorFactory : public CActorFactory {
 public:
  explicit CDebugActorFactory(CVelmora* engine) : engine_(engine) {}
  CActor* Create(platform::SocketHandle socket, const std::string& peer) override;
  // Logged: the debug server runs what it is sent, for the user the game runs as only.
  void OnRefused(const std::string& peer) override;

 private:
  CVelmora* engine_;
};

}  // namespace velmora
