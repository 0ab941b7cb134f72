// The var tag, which stores texts and the results of its operations in variables, and
// the vibrate tag, which has nothing to shake on this platform.
#include "engine/cvelmora.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/enginequeries.h"
#include "engine/tags/var/messagelistings.h"
#include "platform/charset/charset.h"

namespace velmora {

void CVelmora::FillVarOperations() {
  varOperations = MakeBasicVarOperations();
  AddEngineQueries(varOperations, *this);
  AddMessageListings(varOperations, *this);
}

void CVelmora::TagVar(CScriptBlock& block, bool) {
  // Most var blocks store a value: that needs no context.
  if (CVarOperationTable::StoreData(block, *variables)) return;
  CVarContext context(
      block, *variables, [this] { return randomGenerator(); },
      [this, &block](int32_t level, const std::string& message) {
        Log(level, "%s(%d): %s", caret.file.c_str(), block.line, platform::Utf8ToGameText(message).c_str());
      });
  varOperations.Run(context);
}

void CVelmora::TagVibrate(CScriptBlock&, bool) {}

}  // namespace velmora
