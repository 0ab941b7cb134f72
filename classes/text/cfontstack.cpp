/*
 * Implements the shared-node stack: each entry is a Node linked to the one below, and copies share
 * that chain through shared pointers. Every operation that drops a top goes through Release, so a
 * deep unshared chain is freed in a loop instead of by nested destructors.
 */
#include "classes/text/cfontstack.h"

#include <algorithm>
#include <utility>

namespace velmora {

CFontStack::CFontStack(std::initializer_list<CFontProperty> entries) {
  for (const CFontProperty& entry : entries) push_back(entry);
}

CFontStack& CFontStack::operator=(const CFontStack& other) {
  if (this == &other) return *this;
  // The old chain is detached first and released only after taking other's, so nodes both stacks
  // share gain their second owner before Release walks, and the walk stops at them.
  std::shared_ptr<Node> old = std::move(top_);
  top_ = other.top_;
  Release(old);
  return *this;
}

CFontStack& CFontStack::operator=(CFontStack&& other) noexcept {
  if (this == &other) return *this;
  std::shared_ptr<Node> old = std::move(top_);
  top_ = std::move(other.top_);
  Release(old);
  return *this;
}

CFontStack::~CFontStack() {
  Release(top_);
}

void CFontStack::Release(std::shared_ptr<Node>& top) {
  // An entry that another copy still holds keeps everything below it alive: the walk
  // ends there.
  while (top && top.use_count() == 1) {
    std::shared_ptr<Node> below = std::move(top->below);
    top = std::move(below);
  }
  top.reset();
}

void CFontStack::push_back(const CFontProperty& property) {
  top_ = std::make_shared<Node>(property, std::move(top_));
}

void CFontStack::pop_back() {
  if (!top_) return;
  std::shared_ptr<Node> old = std::move(top_);
  // The link below is copied before the release, so that entry has two owners and Release frees
  // only the old top node.
  top_ = old->below;
  Release(old);
}

void CFontStack::ReplaceTop(const CFontProperty& property) {
  pop_back();
  push_back(property);
}

void CFontStack::clear() {
  Release(top_);
}

std::vector<CFontProperty> CFontStack::Top(size_t count) const {
  std::vector<CFontProperty> entries;
  entries.reserve(std::min(count, size()));
  for (const Node* node = top_.get(); node && entries.size() < count; node = node->below.get())
    entries.push_back(node->property);
  // The walk collects from the top down, and reversing puts the bottom first: for a, b, c (bottom
  // first), Top(2) returns b, c.
  std::reverse(entries.begin(), entries.end());
  return entries;
}

CFontStack::const_iterator CFontStack::begin() const {
  auto entries = std::make_shared<std::vector<const CFontProperty*>>(size());
  size_t index = size();
  // The vector is filled from its back, so the top lands at size() - 1 and iteration runs bottom
  // first; end() has no vector and compares by index only.
  for (const Node* node = top_.get(); node; node = node->below.get()) (*entries)[--index] = &node->property;
  return const_iterator(std::move(entries), 0);
}

}  // namespace velmora
