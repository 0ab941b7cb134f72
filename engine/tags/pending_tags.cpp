// Tags whose subsystem has not arrived yet: each logs the message for tags without a
// handler and does nothing else. A subsystem that brings its handlers removes their
// lines here and defines them in its own family file.
#include "engine/cvelmora.h"

namespace velmora {

// Video.
void CVelmora::TagVideo(CScriptBlock& block, bool) {
  LogNoHandler(block);
}

}  // namespace velmora
