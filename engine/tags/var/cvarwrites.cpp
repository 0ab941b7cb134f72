#include "engine/tags/var/cvarwrites.h"

#include <utility>

#include "engine/cvelmoravariables.h"
#include "engine/tags/var/cvarcontext.h"

namespace velmora {

bool CVarWrites::Text(std::string name, std::string text) {
  return Add({std::move(name), std::move(text), 0, true});
}

bool CVarWrites::Number(std::string name, int32_t number) {
  return Add({std::move(name), std::string(), number, false});
}

bool CVarWrites::Add(Write&& write) {
  if (ended_) return false;
  const size_t bytes = write.name.size() + write.text.size();
  // Made, copied in and stored: its bytes counted twice.
  if (!context_.CountWork(WorkWeight::kStoredVariable + 2 * WorkWeight::kTextByte * uint64_t{bytes})) {
    ended_ = true;
    return false;
  }
  bytes_ += bytes;
  writes_.push_back(std::move(write));
  // More than any store holds: the gathering need not go on for the store to refuse it.
  ended_ = writes_.size() > CVariables::kMostVariables;
  return !ended_;
}

bool CVarWrites::Commit() {
  if (context_.WorkEnded() || !context_.HasRoomFor(writes_.size(), bytes_)) return true;
  for (const Write& write : writes_)
    if (!context_.MayWrite(write.name)) return true;
  for (const Write& write : writes_) {
    if (write.isText) {
      context_.SetText(write.name, write.text);
    } else {
      context_.SetNumber(write.name, write.number);
    }
  }
  return false;
}

}  // namespace velmora
