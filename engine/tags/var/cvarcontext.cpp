#include "engine/tags/var/cvarcontext.h"

#include <utility>

#include "classes/base/clong32.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

const std::string kEmpty;

}  // namespace

CVarContext::CVarContext(const CScriptBlock& block, CVelmoraVariables& variables, RandomSource random,
                         Logger logger)
    : block_(block), variables_(variables), random_(std::move(random)), logger_(std::move(logger)) {}

bool CVarContext::Has(std::string_view key) const {
  return FindParam(block_, key) != nullptr;
}

const std::string& CVarContext::Text(std::string_view key) const {
  return TextOr(key, kEmpty);
}

const std::string& CVarContext::TextOr(std::string_view key, const std::string& fallback) const {
  const std::string* value = FindParam(block_, key);
  return value ? *value : fallback;
}

int32_t CVarContext::Number(std::string_view key) const {
  return Atoi32(Text(key));
}

bool CVarContext::Switch(std::string_view key) const {
  return ParamOn(block_, key);
}

int32_t CVarContext::DrawRandom() const {
  return random_ ? random_() : 0;
}

void CVarContext::LogError(const std::string& message) const {
  if (logger_) logger_(1, message);
}

}  // namespace velmora
