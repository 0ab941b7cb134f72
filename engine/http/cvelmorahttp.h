// The HTTP client of the scripts' httpget and httppost tags.
//
// Holds only what the engine needs so far: a client that starts no request. The
// networking subsystem replaces it.
#pragma once

namespace velmora {

class CScriptBlock;
class CVelmora;

class CVelmoraHttp {
 public:
  explicit CVelmoraHttp(CVelmora*) {}

  // Starts the request the block describes; true when it did not start.
  bool Request(const CScriptBlock&) { return true; }
  // Per-frame poll while the engine waits in its HTTP state; true when the script may
  // resume.
  bool Update() { return true; }
};

}  // namespace velmora
