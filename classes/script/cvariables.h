// Named script values: a hash table from variable name to `CVariant`.
//
// Reading an absent name gives 0 or the empty text; assigning creates the variable.
// Names are byte strings compared exactly. Dots mean something only to `Erase`, which
// treats "name." as the prefix of an array or record group. The operations are
// virtual so that the engine's store can add scopes and change tracking.
//
// A store holds at most kMostVariables variables and kMostBytes bytes of names and
// texts (a number's text is not counted). Why these bounds: an ordinary game keeps a
// few hundred flags and counters and arrays of a few thousand entries at the most, well
// under ten thousand variables and a megabyte; the bounds leave room for twenty-five
// times that many variables and for eight texts at kMaxTextSize, twice what a save file
// may hold. At the bound a store takes some 30 MB of memory beside its texts, and a
// save of it loads in a fraction of a second, where a few bytes of script or of a
// save could otherwise ask for hundreds of millions of variables. An assignment that
// would pass them stores nothing, and the store remembers the refusal until
// TakeBoundReached; an absent name that an expression reads is then read as 0 without
// being created.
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
  static constexpr size_t kMostVariables = size_t{1} << 18;
  static constexpr size_t kMostBytes = size_t{128} << 20;

  // What a store or a part of it takes against the bounds.
  struct Size {
    size_t count = 0;
    size_t bytes = 0;
    Size& operator+=(const Size& other) {
      count += other.count;
      bytes += other.bytes;
      return *this;
    }
    bool WithinBounds() const { return count <= kMostVariables && bytes <= kMostBytes; }
  };
  // The bytes of a variable against the bound: its name and its text, if it holds one.
  static size_t BytesOf(const std::string& name, const CVariant& value) {
    return name.size() + (value.IsString() ? value.Text().size() : 0);
  }

  CVariables() = default;
  virtual ~CVariables() { LayoutChanged(); }
  CVariables(const CVariables&) = default;
  // Assigning replaces the table: what names found in it is gone.
  CVariables& operator=(const CVariables& other) {
    table_ = other.table_;
    bytes_ = other.bytes_;
    textLimitReached_ = other.textLimitReached_;
    boundReached_ = other.boundReached_;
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
  // SetInt refuses a new variable past the store's bounds, SetString a text longer
  // than kMaxTextSize or one past the bounds: true, nothing stored. Otherwise false.
  virtual bool SetInt(const std::string& name, int32_t value);
  virtual bool SetString(const std::string& name, const std::string& value);
  // True when a text was refused for its size since the last call.
  bool TakeTextLimitReached() {
    const bool reached = textLimitReached_;
    textLimitReached_ = false;
    return reached;
  }
  // True when an assignment was refused at the store's bounds since the last call.
  bool TakeBoundReached() {
    const bool reached = boundReached_;
    boundReached_ = false;
    return reached;
  }
  // The empty name removes everything; an existing name removes that variable only;
  // any other name removes every variable that begins with it followed by ".".
  virtual void Erase(const std::string& name);

  // This store's own variables, in no meaningful order.
  const Table& GetTable() const { return table_; }
  // What this store's own variables take.
  Size GetSize() const { return {table_.size(), bytes_}; }
  // True when `count` more variables and `bytes` more bytes stay within the bounds;
  // otherwise false, and the refusal is remembered.
  bool HasRoomFor(size_t count, size_t bytes) {
    if (count <= kMostVariables - table_.size() && bytes <= kMostBytes - bytes_) return true;
    boundReached_ = true;
    return false;
  }
  // Adds every variable of this store with its text value to `out`.
  void GetAll(std::map<std::string, std::string>& out) const;

 protected:
  // Refuses a text longer than kMaxTextSize: true, and the refusal is remembered.
  bool RefuseLongText(size_t size) {
    if (size <= kMaxTextSize) return false;
    textLimitReached_ = true;
    return true;
  }
  // Stores `value` in the held variable `held` of the own table, within the bounds: true,
  // nothing stored, when the text would pass them. Inline, as the checks of the bounds
  // are: every assignment asks them.
  bool Replace(CVariant& held, const std::string& value) {
    const size_t old = held.IsString() ? held.Text().size() : 0;
    if (value.size() > old && value.size() - old > kMostBytes - bytes_) {
      boundReached_ = true;
      return true;
    }
    bytes_ = bytes_ - old + value.size();
    held.SetString(value);
    return false;
  }
  bool Replace(CVariant& held, int32_t value) {
    bytes_ -= held.IsString() ? held.Text().size() : 0;
    held.SetInt(value);
    return false;
  }
  // Counts the bytes of the own table again, after it was filled as a whole.
  void RecountBytes();
  static void LayoutChanged() { layoutVersion_.fetch_add(1, std::memory_order_relaxed); }

  Table table_;
  // The bytes of the own table's names and texts.
  size_t bytes_ = 0;
  bool textLimitReached_ = false;
  bool boundReached_ = false;

 private:
  inline static std::atomic<uint64_t> layoutVersion_{1};
};

}  // namespace velmora
