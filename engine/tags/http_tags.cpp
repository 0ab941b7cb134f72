// The HTTP tags: httpget and httppost start a request and the engine waits in its HTTP
// state, polling it once per frame, until it ends or s.http.cancel is set.
#include "engine/cvelmora.h"

namespace velmora {

void CVelmora::TagHttpRequest(CScriptBlock& block, bool) {
  SetState(HTTP);
  variables->SetEngineInt("s.http.cancel", 0);
  http->Request(block);
}

}  // namespace velmora
