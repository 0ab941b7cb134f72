// The parameters of one script command: string keys to string values, held in one
// sorted array.
//
// A compiled scenario holds hundreds of thousands of commands with a handful of
// parameters each, most with none or one, so a node per parameter (as a tree map
// makes) costs more than it saves: one parameter is held in place, more in one array.
// The interface is the subset of std::map's that commands use, with the same meaning:
// iteration in byte order of the keys, insert and emplace keep an existing key's
// value, operator[] makes an empty value, at throws std::out_of_range. Lookups take
// any string without building a std::string. Iterators and references are valid until
// the next insertion or erasure.
//
// The entries may live in room lent by whoever builds the parameters (UseStorage): the
// compiler lends the room of a scenario's parameters in chunks it frees with its blocks.
// Such parameters, and whatever takes them over by a move, must not outlive the room;
// copies always own their storage.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "classes/serialize/serializertraits.h"

namespace velmora {

class CScriptParams {
 public:
  using key_type = std::string;
  using mapped_type = std::string;
  using value_type = std::pair<std::string, std::string>;
  using size_type = size_t;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  CScriptParams() = default;
  // Of two equal keys the first one stays, as in a map built from the same list.
  CScriptParams(std::initializer_list<value_type> items) {
    reserve(items.size());
    for (const value_type& item : items) insert(item);
  }
  CScriptParams(const CScriptParams& other) {
    reserve(other.size_);
    for (const value_type& item : other) new (data_ + size_++) value_type(item);
  }
  CScriptParams(CScriptParams&& other) noexcept { TakeFrom(other); }
  // Keeps this one's storage and strings where they suffice, as a vector does: a
  // command refilled from another of as many parameters allocates nothing.
  CScriptParams& operator=(const CScriptParams& other) {
    if (this == &other) return *this;
    if (other.size_ > Capacity()) {
      CScriptParams copy(other);
      return *this = std::move(copy);
    }
    const size_t kept = std::min(size_, other.size_);
    std::copy(other.begin(), other.begin() + kept, begin());
    if (other.size_ > size_) {
      std::uninitialized_copy(other.begin() + kept, other.end(), end());
    } else {
      std::destroy(begin() + other.size_, end());
    }
    size_ = other.size_;
    return *this;
  }
  CScriptParams& operator=(CScriptParams&& other) noexcept {
    if (this != &other) {
      Release();
      TakeFrom(other);
    }
    return *this;
  }
  ~CScriptParams() { Release(); }

  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    std::destroy(begin(), end());
    size_ = 0;
  }
  void reserve(size_t count) {
    if (count > Capacity()) MoveTo(count);
  }
  // Drops the entries and builds the next ones in `storage`, room for `capacity` of them
  // that outlives these parameters and that they never free (no room: in place). With
  // `firstKeptFree` and room for more than one, the entries begin at the second place,
  // and an entry added later in front of all of them is built in the first place
  // instead of moving the others.
  void UseStorage(value_type* storage, size_t capacity, bool firstKeptFree = false) {
    Release();
    if (capacity == 0) return;
    if (firstKeptFree && capacity > 1) {
      data_ = storage + 1;
      capacity_ = static_cast<uint32_t>(capacity - 1) | kLent | kFirstFree;
      return;
    }
    data_ = storage;
    capacity_ = static_cast<uint32_t>(capacity) | kLent;
  }
  void swap(CScriptParams& other) noexcept {
    CScriptParams held(std::move(other));
    other = std::move(*this);
    *this = std::move(held);
  }

  iterator find(std::string_view key) { return const_cast<iterator>(std::as_const(*this).find(key)); }
  const_iterator find(std::string_view key) const {
    const_iterator at = lower_bound(key);
    return at != end() && at->first == key ? at : end();
  }
  size_t count(std::string_view key) const { return find(key) != end() ? 1 : 0; }
  iterator lower_bound(std::string_view key) {
    return const_cast<iterator>(std::as_const(*this).lower_bound(key));
  }
  const_iterator lower_bound(std::string_view key) const {
    return std::lower_bound(begin(), end(), key, [](const value_type& entry, std::string_view k) {
      // Keys nearly always differ in their first byte; compared as std::string does,
      // as unsigned bytes.
      if (!entry.first.empty() && !k.empty() && entry.first[0] != k[0])
        return static_cast<unsigned char>(entry.first[0]) < static_cast<unsigned char>(k[0]);
      return std::string_view(entry.first) < k;
    });
  }

  std::string& at(std::string_view key) { return const_cast<std::string&>(std::as_const(*this).at(key)); }
  const std::string& at(std::string_view key) const {
    const_iterator found = find(key);
    if (found == end()) throw std::out_of_range("map::at");
    return found->second;
  }
  std::string& operator[](std::string_view key) { return try_emplace(key).first->second; }

  // Adds `key` with a value built from `value` unless `key` is there.
  template <typename... Value>
  std::pair<iterator, bool> try_emplace(std::string_view key, Value&&... value) {
    iterator at = lower_bound(key);
    if (at != end() && at->first == key) return {at, false};
    return {EmplaceAt(at, std::piecewise_construct, std::forward_as_tuple(key),
                      std::forward_as_tuple(std::forward<Value>(value)...)),
            true};
  }
  template <typename Key, typename Value>
  std::pair<iterator, bool> emplace(Key&& key, Value&& value) {
    iterator at = lower_bound(key);
    if (at != end() && at->first == std::string_view(key)) return {at, false};
    return {EmplaceAt(at, std::forward<Key>(key), std::forward<Value>(value)), true};
  }
  std::pair<iterator, bool> insert(const value_type& item) { return emplace(item.first, item.second); }
  std::pair<iterator, bool> insert(value_type&& item) {
    return emplace(std::move(item.first), std::move(item.second));
  }
  template <typename Iterator>
  void insert(Iterator first, Iterator last) {
    for (; first != last; ++first) emplace(first->first, first->second);
  }
  // Sets `key` to `value`, adding it when missing.
  template <typename Key, typename Value>
  std::pair<iterator, bool> insert_or_assign(Key&& key, Value&& value) {
    iterator at = lower_bound(key);
    if (at != end() && at->first == std::string_view(key)) {
      at->second = std::forward<Value>(value);
      return {at, false};
    }
    return {EmplaceAt(at, std::forward<Key>(key), std::forward<Value>(value)), true};
  }

  iterator erase(const_iterator position) {
    iterator at = begin() + (position - begin());
    std::move(at + 1, end(), at);
    std::destroy_at(end() - 1);
    --size_;
    return at;
  }
  size_t erase(std::string_view key) {
    const_iterator found = find(key);
    if (found == end()) return 0;
    erase(found);
    return 1;
  }

  // Filling with many entries at once: Append adds each at the end whatever its key,
  // then Order sorts them once, where inserting each in its place would move the array
  // for each (a crafted list in reverse order would cost n squared). Between the two
  // nothing may be looked up. Of equal keys, the first appended stays with kKeepFirst
  // (as insert would have it) and the last with kKeepLast (as operator[] would).
  enum class Repeats { kKeepFirst, kKeepLast };
  void Append(value_type&& item) {
    if (size_ == Capacity()) MoveTo(Capacity() * 2);
    new (end()) value_type(std::move(item));
    ++size_;
  }
  // Adds an entry whose key sorts after every key there, in place: no lookup and no
  // Order needed, for parameters made from a list already in key order.
  template <typename Key, typename Value>
  void AppendInOrder(Key&& key, Value&& value) {
    if (size_ == Capacity()) MoveTo(Capacity() * 2);
    new (end()) value_type(std::forward<Key>(key), std::forward<Value>(value));
    ++size_;
  }
  void Order(Repeats repeats) {
    std::stable_sort(begin(), end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    iterator kept = begin();
    for (iterator at = begin(); at != end(); ++at) {
      const bool repeated = kept != begin() && (kept - 1)->first == at->first;
      if (!repeated) {
        if (kept != at) *kept = std::move(*at);
        ++kept;
      } else if (repeats == Repeats::kKeepLast) {
        *(kept - 1) = std::move(*at);
      }
    }
    std::destroy(kept, end());
    size_ = static_cast<uint32_t>(kept - begin());
  }

  bool operator==(const CScriptParams& other) const {
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
  }
  bool operator!=(const CScriptParams& other) const { return !(*this == other); }

 private:
  // Mark the capacity of lent storage, and of lent storage whose place before the
  // entries is free.
  static constexpr uint32_t kLent = 0x80000000u;
  static constexpr uint32_t kFirstFree = 0x40000000u;
  size_t Capacity() const { return capacity_ & ~(kLent | kFirstFree); }
  bool IsInPlace() const { return data_ == InPlace(); }
  bool OwnsStorage() const { return !IsInPlace() && !(capacity_ & kLent); }
  value_type* InPlace() const { return reinterpret_cast<value_type*>(const_cast<unsigned char*>(inPlace_)); }

  // Adds an entry built from `args` at `at`: in place where it goes first and the
  // place before the entries is free, or where it goes last and there is room (building
  // it may throw, and nothing has moved yet), else built first and moved in.
  template <typename... Args>
  iterator EmplaceAt(iterator at, Args&&... args) {
    if (at == begin() && (capacity_ & kFirstFree)) {
      new (data_ - 1) value_type(std::forward<Args>(args)...);
      --data_;
      ++size_;
      capacity_ = static_cast<uint32_t>(Capacity() + 1) | kLent;
      return begin();
    }
    if (at == end() && size_ < Capacity()) {
      new (end()) value_type(std::forward<Args>(args)...);
      return begin() + size_++;
    }
    return InsertAt(at, value_type(std::forward<Args>(args)...));
  }
  iterator InsertAt(iterator at, value_type&& item) {
    const size_t index = static_cast<size_t>(at - begin());
    if (size_ == Capacity()) {
      // Grown around the new entry: each entry moves once.
      MoveTo(Capacity() * 2, index);
      new (begin() + index) value_type(std::move(item));
      ++size_;
      return begin() + index;
    }
    at = begin() + index;
    if (at == end()) {
      new (end()) value_type(std::move(item));
    } else {
      new (end()) value_type(std::move(*(end() - 1)));
      std::move_backward(at, end() - 1, end());
      *at = std::move(item);
    }
    ++size_;
    return at;
  }
  // Moves the entries to new storage for `capacity` of them, leaving unbuilt the place
  // at `gap` (the entries from there on move one further) when one is asked for.
  void MoveTo(size_t capacity, size_t gap = SIZE_MAX) {
    auto* moved = static_cast<value_type*>(::operator new(capacity * sizeof(value_type)));
    if (gap < size_) {
      std::uninitialized_move(begin(), begin() + gap, moved);
      std::uninitialized_move(begin() + gap, end(), moved + gap + 1);
    } else {
      std::uninitialized_move(begin(), end(), moved);
    }
    std::destroy(begin(), end());
    if (OwnsStorage()) ::operator delete(data_);
    data_ = moved;
    capacity_ = static_cast<uint32_t>(capacity);
  }
  void Release() {
    // Nearly always what a move left behind, or parameters never filled.
    if (size_ == 0 && IsInPlace()) return;
    std::destroy(begin(), end());
    if (OwnsStorage()) ::operator delete(data_);
    data_ = InPlace();
    size_ = 0;
    capacity_ = 1;
  }
  // `other` is left empty; this one must hold nothing.
  void TakeFrom(CScriptParams& other) {
    if (other.IsInPlace()) {
      if (other.size_ == 1) {
        new (InPlace()) value_type(std::move(*other.InPlace()));
        std::destroy_at(other.InPlace());
      }
      size_ = other.size_;
    } else {
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = other.InPlace();
      other.capacity_ = 1;
    }
    other.size_ = 0;
  }

  // Room for one entry, used while there is at most one.
  alignas(value_type) unsigned char inPlace_[sizeof(value_type)];
  value_type* data_ = InPlace();
  uint32_t size_ = 0;
  // With kLent set for lent storage.
  uint32_t capacity_ = 1;
};

inline void swap(CScriptParams& a, CScriptParams& b) noexcept {
  a.swap(b);
}

// Stored as a map: a count, then key and value per entry in key order; reading keeps
// the first of two equal keys.
namespace serializer_traits {
template <>
struct IsAssociative<CScriptParams> : std::true_type {};
template <>
struct IsOrderedAfterRead<CScriptParams> : std::true_type {};
}  // namespace serializer_traits

}  // namespace velmora
