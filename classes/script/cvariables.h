// Named script values: a hash table from variable name to `CVariant`.
//
// Reading an absent name gives 0 or the empty text; assigning creates the variable.
// Names are byte strings compared exactly. Dots mean something only to `Erase`, which
// treats "name." as the prefix of an array or record group. The operations are
// virtual so that the engine's store can add scopes and change tracking.
#pragma once

#include <atomic>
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
  virtual ~CVariables() { LayoutChanged(); }
  CVariables(const CVariables&) = default;
  // Assigning replaces the table: what names found in it is gone.
  CVariables& operator=(const CVariables& other) {
    table_ = other.table_;
    textLimitReached_ = other.textLimitReached_;
    LayoutChanged();
    return *this;
  }

  // Counts, over every store, the changes that may change which variable a name finds
  // or free a variable: a variable added or removed, a table emptied or replaced, a
  // store gone, a scope entered or left over variables it hides or shows. What a name
  // found may be kept and used while the count stays. A store whose Find depends on
  // anything else must count its changes too.
  static uint64_t LayoutVersion() { return layoutVersion_.load(std::memory_order_relaxed); }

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
  bool TakeTextLimitReached() {
    const bool reached = textLimitReached_;
    textLimitReached_ = false;
    return reached;
  }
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
  static void LayoutChanged() { layoutVersion_.fetch_add(1, std::memory_order_relaxed); }

  Table table_;
  bool textLimitReached_ = false;

 private:
  inline static std::atomic<uint64_t> layoutVersion_{1};
};

}  // namespace velmora
