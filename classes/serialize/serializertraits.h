// How CSerializer classifies the types it is given: scalars of the archive's widths,
// strings, pairs, sequences, sets and maps, ISerializable objects (by value or
// pointer); anything else goes to the serializer extensions.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "classes/serialize/iserializable.h"

namespace velmora::serializer_traits {

// The archive has 1-byte and 4-byte scalars only. Character types whose width
// differs between platforms are left out, and 8-byte types (long on this platform)
// are refused at compile time instead of silently changing the format.
template <typename T>
constexpr bool IsScalarType() {
  if constexpr (std::is_same_v<T, wchar_t> || std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>) {
    return false;
  } else {
    const bool numeric = std::is_arithmetic_v<T> || std::is_enum_v<T>;
    return numeric && (sizeof(T) == 1 || sizeof(T) == 4);
  }
}
template <typename T>
constexpr bool IsScalar = IsScalarType<T>();

template <typename T>
constexpr bool IsObject = std::is_base_of_v<ISerializable, T>;

template <typename T>
struct IsPair : std::false_type {};
template <typename A, typename B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// Sequences append what they read at the end.
template <typename T>
struct IsSequence : std::false_type {};
template <typename T, typename A>
struct IsSequence<std::vector<T, A>> : std::true_type {};
template <typename T, typename A>
struct IsSequence<std::deque<T, A>> : std::true_type {};
template <typename T, typename A>
struct IsSequence<std::list<T, A>> : std::true_type {};

// Sets and maps insert what they read: of two equal keys the first one read stays.
template <typename T>
struct IsAssociative : std::false_type {};
template <typename K, typename C, typename A>
struct IsAssociative<std::set<K, C, A>> : std::true_type {};
template <typename K, typename V, typename C, typename A>
struct IsAssociative<std::map<K, V, C, A>> : std::true_type {};
template <typename K, typename H, typename E, typename A>
struct IsAssociative<std::unordered_set<K, H, E, A>> : std::true_type {};
template <typename K, typename V, typename H, typename E, typename A>
struct IsAssociative<std::unordered_map<K, V, H, E, A>> : std::true_type {};

// Associative containers that take what they read in read order and are put in order
// once at the end (Append, then Order keeping the first of equal keys).
template <typename T>
struct IsOrderedAfterRead : std::false_type {};

template <typename T>
constexpr bool IsContainer = IsSequence<T>::value || IsAssociative<T>::value;

// Containers that keep each element in a node of its own, and what a node costs beside
// the element: the links of a tree, a hash container's link and cached hash with its
// bucket, a list's two links.
template <typename T>
struct NodeOverhead : std::integral_constant<uint64_t, 0> {};
template <typename K, typename C, typename A>
struct NodeOverhead<std::set<K, C, A>> : std::integral_constant<uint64_t, 32> {};
template <typename K, typename V, typename C, typename A>
struct NodeOverhead<std::map<K, V, C, A>> : std::integral_constant<uint64_t, 32> {};
template <typename K, typename H, typename E, typename A>
struct NodeOverhead<std::unordered_set<K, H, E, A>> : std::integral_constant<uint64_t, 24> {};
template <typename K, typename V, typename H, typename E, typename A>
struct NodeOverhead<std::unordered_map<K, V, H, E, A>> : std::integral_constant<uint64_t, 24> {};
template <typename T, typename A>
struct NodeOverhead<std::list<T, A>> : std::integral_constant<uint64_t, 16> {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// Vectors whose elements are stored as held in memory (bool is not: any non-zero
// byte reads as true).
template <typename T>
constexpr bool IsScalarVectorType() {
  if constexpr (IsVector<T>::value) {
    using Element = typename T::value_type;
    return IsScalar<Element> && !std::is_same_v<Element, bool>;
  } else {
    return false;
  }
}
template <typename T>
constexpr bool IsScalarVector = IsScalarVectorType<T>();

// Objects, pointers to objects and values for the extensions are nested archives.
template <typename T>
constexpr bool IsStoredAsObject = IsObject<T> || std::is_pointer_v<T> ||
                                  !(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_array_v<T> ||
                                    std::is_same_v<T, std::string> || IsPair<T>::value || IsContainer<T>);

// The element as it is read: a map's key loses its const.
template <typename T>
struct ReadElement {
  using type = typename T::value_type;
};
template <typename K, typename V, typename C, typename A>
struct ReadElement<std::map<K, V, C, A>> {
  using type = std::pair<K, V>;
};
template <typename K, typename V, typename H, typename E, typename A>
struct ReadElement<std::unordered_map<K, V, H, E, A>> {
  using type = std::pair<K, V>;
};

// The memory one element read into a container of type T takes at least, without what
// its own members allocate (their reads count for themselves): the element, its node,
// and for a pointer the object made for it.
template <typename T>
constexpr uint64_t ElementMemoryCost() {
  using Element = typename ReadElement<T>::type;
  uint64_t cost = sizeof(Element) + NodeOverhead<T>::value;
  if constexpr (std::is_pointer_v<Element>) cost += sizeof(std::remove_pointer_t<Element>);
  return cost;
}

// The fewest bytes a value of the type takes in an archive. A count read from data is
// never larger than the remaining bytes divided by this.
template <typename T>
constexpr uint32_t MinEncodedSize() {
  if constexpr (IsScalar<T>) {
    return sizeof(T);
  } else if constexpr (IsPair<T>::value) {
    return MinEncodedSize<std::remove_const_t<typename T::first_type>>() +
           MinEncodedSize<typename T::second_type>();
  } else {
    // Strings, containers, objects and extension values all start with a 32-bit
    // length or count.
    return 4;
  }
}

}  // namespace velmora::serializer_traits
