#include "engine/tags/var/cvarcontext.h"

#include <utility>

#include "classes/base/clong32.h"

namespace velmora {
namespace {

const std::string kEmpty;

}  // namespace

CVarContext::CVarContext(const CScriptBlock& block, CVelmoraVariables& variables, RandomSource random,
                         Logger logger)
    : block_(block), variables_(variables), random_(std::move(random)), logger_(std::move(logger)) {}

bool CVarContext::Has(const std::string& key) const {
  return block_.params.count(key) != 0;
}

const std::string& CVarContext::Text(const std::string& key) const {
  return TextOr(key, kEmpty);
}

const std::string& CVarContext::TextOr(const std::string& key, const std::string& fallback) const {
  auto found = block_.params.find(key);
  return found == block_.params.end() ? fallback : found->second;
}

int32_t CVarContext::Number(const std::string& key) const {
  return Atoi32(Text(key));
}

bool CVarContext::Switch(const std::string& key) const {
  auto found = block_.params.find(key);
  return found != block_.params.end() && found->second != "0";
}

int32_t CVarContext::DrawRandom() const {
  return random_ ? random_() : 0;
}

void CVarContext::LogError(const std::string& message) const {
  if (logger_) logger_(1, message);
}

}  // namespace velmora
