// Tags whose subsystem has not arrived yet: each logs the message for tags without a
// handler and does nothing else. A subsystem that brings its handlers removes their
// lines here and defines them in its own family file.
#include "engine/cvelmora.h"

namespace velmora {

// Flow and control tags.
void CVelmora::TagDialog(CScriptBlock& block, bool) {
  LogNoHandler(block);
}

// Text, fonts and backlog.
void CVelmora::TagIme(CScriptBlock& block, bool) {
  LogNoHandler(block);
}

}  // namespace velmora
