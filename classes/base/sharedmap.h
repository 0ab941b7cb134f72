// An ordered map whose copies share what they hold.
//
// A copy costs one shared pointer, whatever the map's size; changing a copy (setting or
// erasing one key) makes new nodes only along the path to that key, a logarithm of the
// size, and leaves every other copy as it was. Dropping a copy frees only the nodes no
// other copy holds. The layer tree keeps its children on a front and a back page this
// way: a page of ten thousand layers splits and flips in the time of one change.
//
// The nodes form an AVL tree, never higher than 1.44 log2(n + 2): an iterator walks it
// with a path of fixed size, and a walk allocates nothing.
//
// Keys and values are copied into the nodes they touch; Less must be a strict weak order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

namespace velmora {

template <typename Key, typename Value, typename Less = std::less<Key>>
class SharedMap {
  struct Node;
  using Link = std::shared_ptr<const Node>;

 public:
  using key_type = Key;
  using mapped_type = Value;
  using value_type = std::pair<const Key, Value>;
  using key_compare = Less;
  using size_type = size_t;

  // A map of 2^44 entries, more than memory holds, is at most 63 high.
  static constexpr size_t kMostHeight = 64;

  // Walks the entries in key order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = SharedMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return path_[depth_ - 1]->entry; }
    pointer operator->() const { return &path_[depth_ - 1]->entry; }
    const_iterator& operator++() {
      const Node* node = path_[--depth_];
      if (node->right) DescendLeft(node->right.get());
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const {
      return depth_ == other.depth_ && (depth_ == 0 || path_[depth_ - 1] == other.path_[depth_ - 1]);
    }
    bool operator!=(const const_iterator& other) const { return !(*this == other); }

   private:
    friend class SharedMap;
    // The path holds the entry shown on top and, below it, each node above it whose left
    // subtree it stands in: the entries that come after it, nearest first.
    void DescendLeft(const Node* node) {
      for (; node; node = node->left.get()) path_[depth_++] = node;
    }
    void Push(const Node* node) { path_[depth_++] = node; }

    const Node* path_[kMostHeight] = {};
    size_t depth_ = 0;
  };
  using iterator = const_iterator;

  SharedMap() = default;
  explicit SharedMap(const Less& less) : less_(less) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  const_iterator begin() const {
    const_iterator first;
    first.DescendLeft(root_.get());
    return first;
  }
  const_iterator end() const { return const_iterator(); }

  const_iterator find(const Key& key) const {
    const_iterator found;
    for (const Node* node = root_.get(); node;) {
      if (less_(key, node->entry.first)) {
        found.Push(node);
        node = node->left.get();
      } else if (less_(node->entry.first, key)) {
        node = node->right.get();
      } else {
        found.Push(node);
        return found;
      }
    }
    return end();
  }
  size_t count(const Key& key) const { return find(key) == end() ? 0 : 1; }

  // Stores `value` under `key`; an entry of an equal key keeps its own key and takes the
  // value, as a standard map's operator[] does.
  void Set(const Key& key, const Value& value) {
    bool added = false;
    root_ = Put(root_, key, value, added);
    if (added) ++size_;
  }
  // The number of entries erased: 0 or 1.
  size_t erase(const Key& key) {
    bool removed = false;
    root_ = Remove(root_, key, removed);
    if (!removed) return 0;
    --size_;
    return 1;
  }
  void clear() {
    root_.reset();
    size_ = 0;
  }

 private:
  struct Node {
    Node(value_type entry, Link left, Link right)
        : entry(std::move(entry)),
          left(std::move(left)),
          right(std::move(right)),
          height(1 + std::max(HeightOf(this->left), HeightOf(this->right))) {}
    value_type entry;
    Link left;
    Link right;
    int32_t height;
  };

  static int32_t HeightOf(const Link& node) { return node ? node->height : 0; }
  static Link Make(const value_type& entry, Link left, Link right) {
    return std::make_shared<const Node>(entry, std::move(left), std::move(right));
  }

  // The node of `entry` over `left` and `right`, whose heights differ by at most two,
  // turned so that they differ by at most one.
  static Link Balance(const value_type& entry, Link left, Link right) {
    const int32_t leftHeight = HeightOf(left);
    const int32_t rightHeight = HeightOf(right);
    if (leftHeight > rightHeight + 1) {
      if (HeightOf(left->left) >= HeightOf(left->right))
        return Make(left->entry, left->left, Make(entry, left->right, std::move(right)));
      const Node& middle = *left->right;
      return Make(middle.entry, Make(left->entry, left->left, middle.left),
                  Make(entry, middle.right, std::move(right)));
    }
    if (rightHeight > leftHeight + 1) {
      if (HeightOf(right->right) >= HeightOf(right->left))
        return Make(right->entry, Make(entry, std::move(left), right->left), right->right);
      const Node& middle = *right->left;
      return Make(middle.entry, Make(entry, std::move(left), middle.left),
                  Make(right->entry, middle.right, right->right));
    }
    return Make(entry, std::move(left), std::move(right));
  }

  Link Put(const Link& node, const Key& key, const Value& value, bool& added) const {
    if (!node) {
      added = true;
      return Make(value_type(key, value), nullptr, nullptr);
    }
    if (less_(key, node->entry.first))
      return Balance(node->entry, Put(node->left, key, value, added), node->right);
    if (less_(node->entry.first, key))
      return Balance(node->entry, node->left, Put(node->right, key, value, added));
    return Make(value_type(node->entry.first, value), node->left, node->right);
  }

  Link Remove(const Link& node, const Key& key, bool& removed) const {
    if (!node) return node;
    if (less_(key, node->entry.first)) {
      Link left = Remove(node->left, key, removed);
      return removed ? Balance(node->entry, std::move(left), node->right) : node;
    }
    if (less_(node->entry.first, key)) {
      Link right = Remove(node->right, key, removed);
      return removed ? Balance(node->entry, node->left, std::move(right)) : node;
    }
    removed = true;
    if (!node->left) return node->right;
    if (!node->right) return node->left;
    // The next entry in order takes the erased one's place.
    const Node* next = node->right.get();
    while (next->left) next = next->left.get();
    return Balance(next->entry, node->left, RemoveFirst(node->right));
  }

  static Link RemoveFirst(const Link& node) {
    if (!node->left) return node->right;
    return Balance(node->entry, RemoveFirst(node->left), node->right);
  }

  Link root_;
  size_t size_ = 0;
  Less less_;
};

}  // namespace velmora
