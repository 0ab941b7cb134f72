// A stack of text properties whose copies share what they hold.
//
// The font tags keep one stack per message layer, and every page break keeps a copy of
// it as the stack the next page starts from. A copy costs one shared pointer however
// deep the stack is; pushing, popping or replacing the top of one copy leaves every
// other copy as it was (each entry is written once and never changed). So a script
// that opens many fonts and then clears as many pages does work in proportion to its
// tags, not to their product.
//
// It reads and writes as a sequence (bottom first) in the save archive, as the vector it
// stands in for did, so saves keep their format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "classes/serialize/serializertraits.h"
#include "classes/text/cfontproperty.h"

namespace velmora {

class CFontStack {
 public:
  using value_type = CFontProperty;

  // Walks the entries bottom first. Made for reading a whole stack (saving it, listing
  // it): begin() gathers the entries once, in time and memory of the stack's depth.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CFontProperty;
    using difference_type = std::ptrdiff_t;
    using pointer = const CFontProperty*;
    using reference = const CFontProperty&;

    const_iterator() = default;
    reference operator*() const { return *(*entries_)[index_]; }
    pointer operator->() const { return (*entries_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

   private:
    friend class CFontStack;
    const_iterator(std::shared_ptr<const std::vector<const CFontProperty*>> entries, size_t index)
        : entries_(std::move(entries)), index_(index) {}
    std::shared_ptr<const std::vector<const CFontProperty*>> entries_;
    size_t index_ = 0;
  };
  using iterator = const_iterator;

  CFontStack() = default;
  CFontStack(std::initializer_list<CFontProperty> entries);
  template <typename Iterator>
  CFontStack(Iterator first, Iterator last) {
    for (; first != last; ++first) push_back(*first);
  }
  CFontStack(const CFontStack& other) = default;
  CFontStack(CFontStack&& other) noexcept = default;
  CFontStack& operator=(const CFontStack& other);
  CFontStack& operator=(CFontStack&& other) noexcept;
  ~CFontStack();

  size_t size() const { return top_ ? top_->depth : 0; }
  bool empty() const { return !top_; }
  // The top entry; the stack must not be empty.
  const CFontProperty& back() const { return top_->property; }
  void push_back(const CFontProperty& property);
  // Nothing on an empty stack.
  void pop_back();
  // The top entry becomes `property` (pushed on an empty stack).
  void ReplaceTop(const CFontProperty& property);
  void clear();

  // The `count` entries at the top (all of them when the stack holds fewer), bottom
  // first: what a page that closes fonts opened on earlier pages reaches back to.
  std::vector<CFontProperty> Top(size_t count) const;

  const_iterator begin() const;
  const_iterator end() const { return const_iterator(nullptr, size()); }

 private:
  struct Node {
    Node(const CFontProperty& property, std::shared_ptr<Node> below)
        : property(property), below(std::move(below)), depth(this->below ? this->below->depth + 1 : 1) {}
    CFontProperty property;
    std::shared_ptr<Node> below;
    size_t depth;
  };
  // Lets go of `top` entry by entry, so that a deep stack that no copy shares any more
  // is freed without one nested destructor call per entry.
  static void Release(std::shared_ptr<Node>& top);

  std::shared_ptr<Node> top_;
};

// The save archive reads and writes the stack as the sequence of its entries; each entry
// it reads costs its node beside the property: the shared pointer's count block, the link
// below and the depth.
namespace serializer_traits {
template <>
struct IsSequence<CFontStack> : std::true_type {};
template <>
struct NodeOverhead<CFontStack> : std::integral_constant<uint64_t, 48> {};
}  // namespace serializer_traits

}  // namespace velmora
