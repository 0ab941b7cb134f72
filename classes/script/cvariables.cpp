/*
 * Implements the store's lookups and assignments, keeping bytes_ equal to the bytes of the table's
 * names and texts so that a new variable past kMostVariables or kMostBytes can be refused. An
 * existing name goes through Replace, which adjusts only the text's bytes. A new name is inserted
 * first and erased again when the bounds fail.
 */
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
  if (!added) return Replace(at->second, value);
  // try_emplace already inserted, so size() counts the newcomer: with kMostVariables held, size()
  // is kMostVariables + 1 and it is refused. Subtracting from kMostBytes avoids the overflow an
  // addition could hit.
  if (table_.size() > kMostVariables || name.size() > kMostBytes - bytes_) {
    table_.erase(at);
    boundReached_ = true;
    return true;
  }
  LayoutChanged();
  bytes_ += name.size();
  at->second.SetInt(value);
  return false;
}

bool CVariables::SetString(const std::string& name, const std::string& value) {
  // Checked before inserting, so a refused text leaves no empty variable behind.
  if (RefuseLongText(value.size())) return true;
  auto [at, added] = table_.try_emplace(name);
  if (!added) return Replace(at->second, value);
  // Both sizes are within kMaxTextSize: their sum cannot wrap.
  if (table_.size() > kMostVariables || name.size() + value.size() > kMostBytes - bytes_) {
    table_.erase(at);
    boundReached_ = true;
    return true;
  }
  LayoutChanged();
  bytes_ += name.size() + value.size();
  at->second.SetString(value);
  return false;
}

void CVariables::RecountBytes() {
  bytes_ = 0;
  for (const auto& [name, value] : table_) bytes_ += BytesOf(name, value);
}

void CVariables::Erase(const std::string& name) {
  LayoutChanged();
  if (name.empty()) {
    table_.clear();
    bytes_ = 0;
    return;
  }
  if (auto found = table_.find(name); found != table_.end()) {
    bytes_ -= BytesOf(found->first, found->second);
    table_.erase(found);
    return;
  }
  // "a" removes "a.x" and "a.b.c" but not "ab".
  const std::string prefix = name + ".";
  for (auto it = table_.begin(); it != table_.end();) {
    if (it->first.compare(0, prefix.size(), prefix) == 0) {
      bytes_ -= BytesOf(it->first, it->second);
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
