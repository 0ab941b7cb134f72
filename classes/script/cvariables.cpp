#include "classes/script/cvariables.h"

namespace velmora {

CVariant* CVariables::Find(const std::string& name) {
  auto found = table_.find(name);
  return found == table_.end() ? nullptr : &found->second;
}

int32_t CVariables::GetInt(const std::string& name) {
  CVariant* value = CVariables::Find(name);
  return value ? value->ToInt() : 0;
}

std::string CVariables::GetString(const std::string& name) {
  CVariant* value = CVariables::Find(name);
  return value ? value->ToString() : std::string();
}

bool CVariables::SetInt(const std::string& name, int32_t value) {
  auto [at, added] = table_.try_emplace(name);
  if (added) LayoutChanged();
  at->second.SetInt(value);
  return false;
}

bool CVariables::SetString(const std::string& name, const std::string& value) {
  if (RefuseLongText(value.size())) return true;
  auto [at, added] = table_.try_emplace(name);
  if (added) LayoutChanged();
  at->second.SetString(value);
  return false;
}

bool CVariables::RefuseLongText(size_t size) {
  if (size <= kMaxTextSize) return false;
  textLimitReached_ = true;
  return true;
}

void CVariables::Erase(const std::string& name) {
  LayoutChanged();
  if (name.empty()) {
    table_.clear();
    return;
  }
  if (table_.erase(name) != 0) return;
  const std::string prefix = name + ".";
  for (auto it = table_.begin(); it != table_.end();) {
    if (it->first.compare(0, prefix.size(), prefix) == 0) {
      it = table_.erase(it);
    } else {
      ++it;
    }
  }
}

void CVariables::GetAll(std::map<std::string, std::string>& out) const {
  for (const auto& [name, value] : table_) out[name] = value.ToString();
}

}  // namespace velmora
