// Records shared by the serializer's tests: three levels of nested objects, each level
// using the same field ids so that a clash between levels would show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "tests/support/archive_bytes.h"

namespace velmora::test {

// The innermost record. Its defaults, number -1 and text "default", are what a field missing from
// an archive leaves behind.
struct Inner : ISerializable {
  int32_t number = -1;
  std::string text = "default";

  void Save(CSerializer& into) const override {
    into.Write(number, 1);
    into.Write(text, 2);
  }
  void Load(CSerializer& from) override {
    from.Read(number, 1);
    from.Read(text, 2);
  }
  bool operator==(const Inner& other) const { return number == other.number && text == other.text; }
};

struct Middle : ISerializable {
  int32_t number = -1;
  Inner inner;
  std::vector<Inner> list;

  // Saves ids in the order 3, 2, 1 while Load reads 1, 2, 3; the id table is what lets the two
  // match.
  void Save(CSerializer& into) const override {
    into.Write(list, 3);
    into.Write(inner, 2);
    into.Write(number, 1);
  }
  void Load(CSerializer& from) override {
    from.Read(number, 1);
    from.Read(inner, 2);
    from.Read(list, 3);
  }
  bool operator==(const Middle& other) const {
    return number == other.number && inner == other.inner && list == other.list;
  }
};

struct Outer : ISerializable {
  int32_t number = -1;
  Middle middle;
  bool flag = false;

  void Save(CSerializer& into) const override {
    into.Write(number, 1);
    into.Write(middle, 2);
    into.Write(flag, 3);
  }
  // Loads in an order different from Save's as well, for the same reason.
  void Load(CSerializer& from) override {
    from.Read(middle, 2);
    from.Read(flag, 3);
    from.Read(number, 1);
  }
  bool operator==(const Outer& other) const {
    return number == other.number && middle == other.middle && flag == other.flag;
  }
};

// Every value differs from its default, so any field that fails to load shows up in equality.
inline Outer SampleOuter() {
  Outer outer;
  outer.number = 100;
  outer.flag = true;
  outer.middle.number = 200;
  outer.middle.inner.number = 300;
  outer.middle.inner.text = "third level";
  // The texts are 0, 1 and 2 x's long, so the list holds one empty string.
  for (int i = 0; i < 3; ++i) {
    Inner item;
    item.number = 400 + i;
    item.text = std::string(static_cast<size_t>(i), 'x');
    outer.middle.list.push_back(item);
  }
  return outer;
}

}  // namespace velmora::test
