/*
 * Defines the CVarContext members kept out of line. The random draw gives 0 and the log does
 * nothing when their functions are empty. Erase keeps the gate and meter rules and returns true
 * when it refused. The room check is answered by the store.
 */
#include "engine/tags/var/cvarcontext.h"

#include <utility>

namespace velmora {

CVarContext::CVarContext(const CScriptBlock& block, CVelmoraVariables& variables, RandomSource random,
                         Logger logger)
    : block_(block), variables_(variables), random_(std::move(random)), logger_(std::move(logger)) {}

int32_t CVarContext::DrawRandom() const {
  return random_ ? random_() : 0;
}

void CVarContext::LogError(const std::string& message) const {
  if (logger_) logger_(1, message);
}

bool CVarContext::Erase(const std::string& name) const {
  // An empty name under a closed gate erases nothing and is remembered. An empty name that the
  // gate lets through walks nothing, so only its zero bytes are counted.
  if (variables_.Gated() && name.empty()) {
    eraseAllRefused_ = true;
    return true;
  }
  if (!MayWrite(name)) return true;
  // A name that is no variable erases by prefix: a look at every variable.
  const bool walks = !name.empty() && variables_.GetTable().count(name) == 0;
  const uint64_t walked = walks ? variables_.GetTable().size() : 0;
  if (!CountWork(WorkWeight::kTextByte * name.size() + WorkWeight::kWalkedVariable * walked)) return true;
  variables_.Erase(name);
  return false;
}

bool CVarContext::HasRoomFor(size_t count, size_t bytes) const {
  return variables_.HasRoomFor(count, bytes);
}

}  // namespace velmora
