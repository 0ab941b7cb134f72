// The debug HTTP server: listens on its port and serves connections without blocking,
// polled once per frame.
//
// Holds only what the engine needs so far: a server that keeps its port and never
// listens. The networking subsystem replaces it; when it does, it listens on
// 127.0.0.1 only, since it runs the Lua that requests post.
#pragma once

#include <cstdint>

namespace velmora {

class CDebugActorFactory;

class CServerSocket {
 public:
  CServerSocket(CDebugActorFactory*, uint16_t port) : port_(port) {}

  // Per-frame poll.
  void Update() {}
  uint16_t GetPort() const { return port_; }

 private:
  uint16_t port_;
};

}  // namespace velmora
