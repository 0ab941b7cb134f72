#include "classes/text/cfontstack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"

namespace velmora {
namespace {

CFontProperty OfSize(int size) {
  CFontProperty property;
  property.size = static_cast<uint8_t>(size);
  return property;
}

std::vector<int> Sizes(const CFontStack& stack) {
  std::vector<int> sizes;
  for (const CFontProperty& property : stack) sizes.push_back(property.size);
  return sizes;
}

template <typename T>
std::vector<uint8_t> Archive(const T& value) {
  CSerializer out;
  out.Write(value, 1);
  const CBinaryStream::CMemoryInfo* data = out.GetData();
  return std::vector<uint8_t>(data->data, data->data + data->size);
}

// Pushes, pops and a replaced top on one copy leave the others as they were, and each
// reads bottom first.
TEST(CFontStackTest, CopiesChangeApart) {
  CFontStack stack{OfSize(10), OfSize(11)};
  const CFontStack kept = stack;
  stack.push_back(OfSize(12));
  CFontStack other = stack;
  stack.pop_back();
  stack.ReplaceTop(OfSize(20));
  other.push_back(OfSize(13));
  EXPECT_EQ(Sizes(kept), (std::vector<int>{10, 11}));
  EXPECT_EQ(Sizes(stack), (std::vector<int>{10, 20}));
  EXPECT_EQ(Sizes(other), (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(other.back().size, 13);
  EXPECT_EQ(other.size(), 4u);
  std::vector<int> top;
  for (const CFontProperty& property : other.Top(2)) top.push_back(property.size);
  EXPECT_EQ(top, (std::vector<int>{12, 13}));
  EXPECT_EQ(other.Top(9).size(), 4u);
  other.clear();
  EXPECT_TRUE(other.empty());
  other.pop_back();
  EXPECT_EQ(Sizes(other), std::vector<int>{});
  EXPECT_EQ(Sizes(kept), (std::vector<int>{10, 11}));
}

// The archive holds the stack as it held the vector of its entries, and reads back.
TEST(CFontStackTest, SavesAsTheSequenceOfItsEntries) {
  const std::vector<CFontProperty> entries = {OfSize(8), OfSize(30), OfSize(7)};
  const CFontStack stack(entries.begin(), entries.end());
  const std::vector<uint8_t> bytes = Archive(stack);
  EXPECT_EQ(bytes, Archive(entries));
  CSerializer in;
  in.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CFontStack read{OfSize(99)};
  in.Read(read, 1);
  EXPECT_FALSE(in.IsDamaged());
  EXPECT_EQ(Sizes(read), (std::vector<int>{8, 30, 7}));
}

// A stack far deeper than a thread's stack could unwind one entry at a time goes
// without a nested call per entry, shared or not.
TEST(CFontStackTest, ADeepStackGoesWithoutRecursion) {
  CFontStack stack;
  for (int i = 0; i < 300000; ++i) stack.push_back(OfSize(i % 200));
  CFontStack copy = stack;
  for (int i = 0; i < 1000; ++i) copy.pop_back();
  stack = CFontStack();
  EXPECT_EQ(copy.size(), 299000u);
  copy.clear();
  EXPECT_TRUE(copy.empty());
}

}  // namespace
}  // namespace velmora
