// The tagged-field archive of the save files and the pack indexes.
//
// Values are written one after the other, little-endian and unpadded. A value written
// under a non-zero field id gets an entry in the id table that GetData puts in front
// (uint32 count, then int32 id and uint32 offset per entry, offsets counted from the
// first byte of the archive), so a reader fetches fields by id in any order and a field
// the archive lacks leaves the value exactly as it was. Id 0 values are positional.
//
// Encodings: 1-byte and 4-byte scalars as held in memory (bool as 0 or 1); strings a
// uint32 length and the bytes; pairs both members; containers a uint32 count and the
// elements (each under id 0); ISerializable objects, by value or through a pointer, a
// uint32 length and a nested archive of their own written by their Save. Values of any
// other type are stored like objects through the serializer extensions.
//
// Reading never trusts the data: counts and lengths are bounded by the bytes that
// really remain, and nothing is read past the end. Whatever had to be cut that way (an
// id table, a value or an object whose bytes are not all there, a field pointing past
// the end) marks the archive damaged, so a reader that must not take half a file can
// read everything first and then ask IsDamaged.
//
// Nor does a count decide alone what reading costs in memory: four bytes of count and
// element can make an object of hundreds of bytes. Reading one archive, its nested
// objects included, may make at most kMemoryPerByte times its size (and kMemoryFloor
// for any archive) in elements and texts; a container or a text that would pass that
// budget is not read at all and marks the archive damaged. What the engine writes takes
// about ten times its size at the very most (sets of small numbers), a forged count
// asks for far more. A reader that knows a tighter bound for a container gives it to
// ReadAtMost.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/serialize/iserializable.h"
#include "classes/serialize/serializertraits.h"
#include "classes/stream/cbinarystream.h"

namespace velmora {

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "CSerializer copies scalars as held in memory and needs a little-endian target"
#endif

class CSerializer {
 public:
  CSerializer();
  // Every archive of the engine has an id table; only the writer of a table has none.
  explicit CSerializer(bool useOffsets);
  ~CSerializer();
  CSerializer(const CSerializer&) = delete;
  CSerializer& operator=(const CSerializer&) = delete;

  // Finishes writing and returns the archive, owned by the serializer; null when
  // nothing was written. Valid until the next write, Reset, SetData or the
  // serializer's end. Calling it again returns the same archive.
  const CBinaryStream::CMemoryInfo* GetData();
  // Starts reading `length` bytes at `data` (not copied: the caller keeps them alive
  // while reading) and loads the id table.
  void SetData(const void* data, uint32_t length);
  // Empties the archive and the id table.
  void Reset();
  // True when a read since SetData met bytes that were not there, a count over its
  // bound or a value over the memory budget (nested objects included): what was read
  // is then only a part of what the archive claims to hold.
  bool IsDamaged() const { return damaged_; }
  // True when the damage includes a count over the bound that ReadAtMost was given.
  bool IsOverBound() const { return overBound_; }
  // True when the archive's id table has the field.
  bool HasField(int32_t id) const { return offsets_.count(id) != 0; }
  // The ids of the archive's id table, in ascending order.
  std::vector<int32_t> FieldIds() const;
  // The memory that the elements and texts read since SetData take, as the budget
  // below counts it (nested objects included): what reading the archive made.
  uint64_t MemoryMade() const { return budgetGiven_ - budget_; }

  // The memory that reading an archive may make, per byte of the archive and at least.
  static constexpr uint64_t kMemoryPerByte = 16;
  static constexpr uint64_t kMemoryFloor = 1u << 20;

  // Before each value: enters the id in the table and, for an object, readies the
  // child archive that the object is written into.
  void BeginWrite(int32_t id, bool isObject);
  // After an object was written into the child: its length and its archive follow.
  void EndObject();
  // True when the field is absent (nothing read, position unchanged). Otherwise moves
  // to the field and, for an object, gives the child the object's archive.
  bool BeginRead(int32_t id, bool isObject);
  // The archive of the object being written or read (valid after BeginWrite or
  // BeginRead with isObject).
  CSerializer& GetChild();

  template <typename T>
  void Write(const T& value, int32_t id = 0);
  void Write(const char* text, int32_t id = 0) { Write(std::string(text), id); }

  // An absent field, or one whose bytes are not there, leaves `value` as it was.
  template <typename T>
  void Read(T& value, int32_t id = 0);
  // Reads a container of at most `maxCount` elements. A larger count reads no element,
  // leaves the container as it was, marks the archive damaged and over its bound, and
  // returns true (a bound passed inside one of the elements does not).
  template <typename T>
  bool ReadAtMost(T& container, int32_t id, uint32_t maxCount);

 private:
  template <typename T>
  void WriteValue(const T& value);
  template <typename T>
  void ReadValue(T& value);
  template <typename T>
  // True when the count was over `maxCount`.
  bool ReadContainer(T& container, uint32_t maxCount);

  void WriteBytes(const void* data, uint32_t count) { stream_->Write(data, count); }
  bool ReadBytes(void* out, uint32_t count) {
    const bool missing = stream_->Read(out, count);
    damaged_ = damaged_ || missing;
    return missing;
  }
  // After an object was read through the child: its damage is this archive's too.
  void TakeChildDamage() {
    if (!child_) return;
    damaged_ = damaged_ || child_->damaged_;
    overBound_ = overBound_ || child_->overBound_;
  }
  // Starts reading the bytes as SetData does, without a budget of their own.
  void Open(const void* data, uint32_t length);
  void WriteString(const std::string& text);
  void ReadString(std::string& text);
  // The count of a container, at most as many elements as the remaining bytes can hold.
  // True, with the archive damaged, when the count is over `maxCount` or its elements
  // would pass the memory budget: no element may be read then. Otherwise their memory
  // is taken from the budget.
  bool ReadCount(uint32_t minElementSize, uint64_t elementCost, uint32_t maxCount, uint32_t& count);
  // Takes `bytes` from the budget; true, with the archive damaged, when it has less.
  bool Charge(uint64_t bytes);
  void WriteThroughExtensions(const std::any& value);
  void ReadThroughExtensions(const std::any& value);

  // The id table for the values written so far (offsets counted from the table's
  // first byte).
  std::vector<uint8_t> BuildOffsetTable() const;
  void PrependOffsetTable();
  // Writing after GetData: takes the id table off the front again.
  void ReopenForWriting();

  std::unique_ptr<CBinaryStream> stream_;
  bool useOffsets_;
  std::unique_ptr<CSerializer> child_;
  // Writing: where each id's value starts, counted from the first value. Reading: the
  // archive's id table, counted from its first byte.
  std::unordered_map<int32_t, uint32_t> offsets_;
  // Size of the id table in front of the data, 0 while none is there.
  uint32_t tableSize_ = 0;
  bool tableInFront_ = false;
  const CBinaryStream::CMemoryInfo* archive_ = nullptr;
  bool damaged_ = false;
  bool overBound_ = false;
  // The memory budget of the archive given to SetData; the archives of its objects
  // draw on that one's.
  uint64_t budget_ = 0;
  uint64_t budgetGiven_ = 0;
  uint64_t* budgetLeft_ = &budget_;
};

template <typename T>
void CSerializer::Write(const T& value, int32_t id) {
  BeginWrite(id, serializer_traits::IsStoredAsObject<T>);
  WriteValue(value);
}

template <typename T>
void CSerializer::Read(T& value, int32_t id) {
  if (BeginRead(id, serializer_traits::IsStoredAsObject<T>)) return;
  ReadValue(value);
}

template <typename T>
bool CSerializer::ReadAtMost(T& container, int32_t id, uint32_t maxCount) {
  static_assert(serializer_traits::IsContainer<T>, "ReadAtMost reads containers");
  if (BeginRead(id, false)) return false;
  return ReadContainer(container, maxCount);
}

template <typename T>
void CSerializer::WriteValue(const T& value) {
  using namespace serializer_traits;
  static_assert(!std::is_arithmetic_v<T> || IsScalar<T>,
                "the archive holds 1-byte and 4-byte scalars only; use int32_t or uint32_t");
  static_assert(!std::is_array_v<T>, "write arrays as std::string or a container");
  if constexpr (IsObject<T>) {
    value.Save(*child_);
    EndObject();
  } else if constexpr (std::is_pointer_v<T>) {
    static_assert(IsObject<std::remove_cv_t<std::remove_pointer_t<T>>>,
                  "only pointers to ISerializable objects can be stored");
    // A null pointer is stored as an object without fields.
    if (value) value->Save(*child_);
    EndObject();
  } else if constexpr (std::is_same_v<T, bool>) {
    const uint8_t byte = value ? 1 : 0;
    WriteBytes(&byte, 1);
  } else if constexpr (IsScalar<T>) {
    WriteBytes(&value, sizeof(T));
  } else if constexpr (std::is_same_v<T, std::string>) {
    WriteString(value);
  } else if constexpr (IsPair<T>::value) {
    Write(value.first, 0);
    Write(value.second, 0);
  } else if constexpr (IsContainer<T>) {
    const uint32_t count = static_cast<uint32_t>(value.size());
    WriteBytes(&count, 4);
    if constexpr (IsScalarVector<T>) {
      // Contiguous and held as the archive holds them: the same bytes in one write.
      if (count != 0) WriteBytes(value.data(), count * sizeof(typename T::value_type));
    } else {
      for (const auto& element : value) Write(element, 0);
    }
  } else {
    WriteThroughExtensions(std::any(&value));
    EndObject();
  }
}

template <typename T>
void CSerializer::ReadValue(T& value) {
  using namespace serializer_traits;
  static_assert(!std::is_arithmetic_v<T> || IsScalar<T>,
                "the archive holds 1-byte and 4-byte scalars only; use int32_t or uint32_t");
  static_assert(!std::is_const_v<T>, "cannot read into a constant");
  if constexpr (IsObject<T>) {
    value.Load(*child_);
    TakeChildDamage();
  } else if constexpr (std::is_pointer_v<T>) {
    using Object = std::remove_pointer_t<T>;
    static_assert(IsObject<Object>, "only pointers to ISerializable objects can be stored");
    // Whatever the pointer held before belongs to its owner, who deletes it.
    Object* object = new Object();
    value = object;
    object->Load(*child_);
    TakeChildDamage();
  } else if constexpr (std::is_same_v<T, bool>) {
    uint8_t byte = 0;
    if (!ReadBytes(&byte, 1)) value = byte != 0;
  } else if constexpr (IsScalar<T>) {
    ReadBytes(&value, sizeof(T));
  } else if constexpr (std::is_same_v<T, std::string>) {
    ReadString(value);
  } else if constexpr (IsPair<T>::value) {
    Read(value.first, 0);
    Read(value.second, 0);
  } else if constexpr (IsContainer<T>) {
    ReadContainer(value, UINT32_MAX);
  } else {
    ReadThroughExtensions(std::any(&value));
    TakeChildDamage();
  }
}

template <typename T>
bool CSerializer::ReadContainer(T& container, uint32_t maxCount) {
  using namespace serializer_traits;
  using Element = typename ReadElement<T>::type;
  uint32_t count = 0;
  const bool wasOverBound = overBound_;
  if (ReadCount(MinEncodedSize<Element>(), ElementMemoryCost<T>(), maxCount, count))
    return overBound_ && !wasOverBound;
  container.clear();
  if constexpr (IsScalarVector<T>) {
    // The count is bounded by the remaining bytes, so all elements are there.
    container.resize(count);
    if (count != 0) ReadBytes(container.data(), count * sizeof(Element));
    return false;
  }
  if constexpr (IsVector<T>::value) container.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Element element{};
    Read(element, 0);
    if constexpr (IsSequence<T>::value) {
      container.push_back(std::move(element));
    } else if constexpr (IsOrderedAfterRead<T>::value) {
      container.Append(std::move(element));
    } else {
      container.insert(std::move(element));
    }
  }
  if constexpr (IsOrderedAfterRead<T>::value) container.Order(T::Repeats::kKeepFirst);
  return false;
}

}  // namespace velmora
