#include "engine/tags/var/cvarcontext.h"

#include <utility>

#include "classes/base/clong32.h"
#include "engine/cvelmoravariables.h"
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

void CVarContext::StartWork() const {
  work_ = variables_.WorkInForce();
  if (work_) return;
  ownWork_.Restart();
  work_ = &ownWork_;
}

bool CVarContext::MayWrite(const std::string& name) const {
  if (!keepsPlayerData_ || !CVelmoraVariables::IsPlayerData(name)) return true;
  playerDataRefused_ = true;
  return false;
}

bool CVarContext::SetText(const std::string& name, const std::string& text) const {
  if (WorkEnded() || !MayWrite(name)) return true;
  return variables_.SetString(name, text);
}

bool CVarContext::SetNumber(const std::string& name, int32_t number) const {
  if (WorkEnded() || !MayWrite(name)) return true;
  return variables_.SetInt(name, number);
}

bool CVarContext::Erase(const std::string& name) const {
  if (keepsPlayerData_ && name.empty()) {
    eraseAllRefused_ = true;
    return true;
  }
  if (!MayWrite(name)) return true;
  // A name that is no variable erases by prefix: a look at every variable.
  const bool walks = !name.empty() && variables_.GetTable().count(name) == 0;
  if (!CountWork(name.size() + (walks ? kWordCost * variables_.GetTable().size() : 0))) return true;
  variables_.Erase(name);
  return false;
}

bool CVarContext::HasRoomFor(size_t count, size_t bytes) const {
  return variables_.HasRoomFor(count, bytes);
}

}  // namespace velmora
