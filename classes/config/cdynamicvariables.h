// The process-wide configuration store: names to values of four kinds.
//
// Start-up fills it (the command line, the game and save folders, the "ini."
// settings); afterwards the engine only reads it. An absent name reads as 0, false or
// "". A name read as another kind than it holds is a programming error; it reads as
// absent rather than ending the program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <variant>

namespace velmora {

class CDynamicVariables {
 public:
  using StringMap = std::map<std::string, std::string>;

  static CDynamicVariables* GetInstance();
  static void ReleaseInstance();

  virtual ~CDynamicVariables() = default;

  void Set(const std::string& name, bool value);
  void Set(const std::string& name, int32_t value);
  void Set(const std::string& name, std::string value);
  void Set(const std::string& name, const char* value) { Set(name, std::string(value)); }
  void Set(const std::string& name, StringMap value);

  int32_t GetInt(const std::string& name) const;
  bool GetBool(const std::string& name) const;
  std::string GetString(const std::string& name) const;

  // True when the name is absent (or holds another kind); `out` is then untouched.
  bool Get(const std::string& name, bool& out) const;
  bool Get(const std::string& name, std::string& out) const;
  bool Get(const std::string& name, StringMap& out) const;

 private:
  CDynamicVariables() = default;

  template <typename T>
  const T* Find(const std::string& name) const;

  using Value = std::variant<bool, int32_t, std::string, StringMap>;
  std::unordered_map<std::string, Value> values_;
};

}  // namespace velmora
