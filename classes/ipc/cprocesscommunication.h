// The channel to the external debugger: shared memory and two events, polled once per
// frame.
//
// Holds only what the engine needs so far: a channel whose other side never answers,
// so what is sent goes nowhere. The networking subsystem replaces it.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class CProcessCommunication {
 public:
  // Size 0 opens the existing channel `name` as its client.
  CProcessCommunication(const std::string&, uint32_t) {}

  // Writes the length and the bytes and signals the other side.
  void Send(const void*, uint32_t) {}
  // Takes a reply and sends the next queued message.
  void Update() {}
};

}  // namespace velmora
