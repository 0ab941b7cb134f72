#include "engine/lua/clua.h"

#include "platform/charset/charset.h"

namespace velmora {

bool CLua::CallFunction(const std::string&, const Arguments&) {
  lastError = platform::Utf8ToGameText("指定されたfunctionが見つかりません");
  return true;
}

}  // namespace velmora
