// Named script values: a hash table from variable name to `CVariant`.
//
// Reading an absent name gives 0 or the empty text; assigning creates the variable.
// Names are byte strings compared exactly. Dots mean something only to `Erase`, which
// treats "name." as the prefix of an array or record group. The operations are
// virtual so that the engine's store can add scopes and change tracking.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "classes/script/cvariant.h"

namespace velmora {

class CVariables {
 public:
  using Table = std::unordered_map<std::string, CVariant>;

  // The longest text a variable may hold: far beyond any text a game keeps, and small
  // enough that a script doubling a text without end is stopped long before memory
  // runs out. A longer text is refused where it would be stored, and each refusal is
  // remembered until TakeTextLimitReached.
  static constexpr size_t kMaxTextSize = 16u * 1024u * 1024u;

  CVariables() = default;
  virtual ~CVariables() = default;

  // The variable, or null when absent. The pointer stays valid until the variable
  // is erased (adding other variables does not move it).
  virtual CVariant* Find(const std::string& name);
  virtual int32_t GetInt(const std::string& name);
  virtual std::string GetString(const std::string& name);
  // SetInt returns false: it cannot fail. SetString refuses a text longer than
  // kMaxTextSize (true, nothing stored) and returns false otherwise.
  virtual bool SetInt(const std::string& name, int32_t value);
  virtual bool SetString(const std::string& name, const std::string& value);
  // True when a text was refused for its size since the last call.
  bool TakeTextLimitReached();
  // The empty name removes everything; an existing name removes that variable only;
  // any other name removes every variable that begins with it followed by ".".
  virtual void Erase(const std::string& name);

  // This store's own variables, in no meaningful order.
  const Table& GetTable() const { return table_; }
  // Adds every variable of this store with its text value to `out`.
  void GetAll(std::map<std::string, std::string>& out) const;

 protected:
  // Refuses a text longer than kMaxTextSize: true, and the refusal is remembered.
  bool RefuseLongText(size_t size);

  Table table_;
  bool textLimitReached_ = false;
};

}  // namespace velmora
