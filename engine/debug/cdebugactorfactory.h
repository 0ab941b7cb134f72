// Creates the debug HTTP server's actors, bound to the engine.
//
// Holds only what the engine needs so far: the factory the engine makes when a debug
// server port is configured. The networking subsystem brings the actors.
#pragma once

namespace velmora {

class CVelmora;

class CDebugActorFactory {
 public:
  explicit CDebugActorFactory(CVelmora*) {}
};

}  // namespace velmora
