/*
 * Keeps the single process-wide store of named values, each a bool, 32-bit integer, string or
 * string map held in a variant. GetInstance makes it on first call and ReleaseInstance deletes it,
 * so a later GetInstance starts empty. Every getter goes through Find, which gives null both for
 * an absent name and for one holding another kind.
 */
#include "classes/config/cdynamicvariables.h"

namespace velmora {
namespace {
CDynamicVariables* g_instance = nullptr;
}

CDynamicVariables* CDynamicVariables::GetInstance() {
  if (!g_instance) g_instance = new CDynamicVariables();
  return g_instance;
}

void CDynamicVariables::ReleaseInstance() {
  delete g_instance;
  g_instance = nullptr;
}

void CDynamicVariables::Set(const std::string& name, bool value) {
  // Setting a name again replaces its value even with another kind: Set("x", 1) then Set("x",
  // true) makes GetInt("x") read 0.
  values_[name] = value;
}
void CDynamicVariables::Set(const std::string& name, int32_t value) {
  values_[name] = value;
}
void CDynamicVariables::Set(const std::string& name, std::string value) {
  values_[name] = std::move(value);
}
void CDynamicVariables::Set(const std::string& name, StringMap value) {
  values_[name] = std::move(value);
}

template <typename T>
const T* CDynamicVariables::Find(const std::string& name) const {
  auto it = values_.find(name);
  // get_if gives null when the variant holds another alternative, which is how a wrong-kind read
  // becomes an absent one.
  return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

int32_t CDynamicVariables::GetInt(const std::string& name) const {
  const int32_t* value = Find<int32_t>(name);
  return value ? *value : 0;
}

bool CDynamicVariables::GetBool(const std::string& name) const {
  const bool* value = Find<bool>(name);
  return value ? *value : false;
}

std::string CDynamicVariables::GetString(const std::string& name) const {
  const std::string* value = Find<std::string>(name);
  return value ? *value : std::string();
}

bool CDynamicVariables::Get(const std::string& name, bool& out) const {
  const bool* value = Find<bool>(name);
  // The caller's `out` is left as it was, so a default set beforehand survives an absent name.
  if (!value) return true;
  out = *value;
  return false;
}

bool CDynamicVariables::Get(const std::string& name, std::string& out) const {
  const std::string* value = Find<std::string>(name);
  if (!value) return true;
  out = *value;
  return false;
}

bool CDynamicVariables::Get(const std::string& name, StringMap& out) const {
  const StringMap* value = Find<StringMap>(name);
  if (!value) return true;
  out = *value;
  return false;
}

}  // namespace velmora
