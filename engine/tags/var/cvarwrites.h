// The variables that one `var` operation stores together (a listing, a record of a
// layer, the pieces of a date), gathered before any is stored: the block stores all of
// them or, when its work ended or the store has no room for them all, none.
//
// Gathering counts each write, and its bytes, on the block's meter, so that a loop
// over many items hears a stop; it ends, storing nothing, once more variables are
// gathered than a store holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class CVarContext;

class CVarWrites {
 public:
  explicit CVarWrites(const CVarContext& context) : context_(context) {}

  // Each is false once the gathering is to end (the work ended, or too many writes):
  // Commit then stores nothing.
  bool Text(std::string name, std::string text);
  bool Number(std::string name, int32_t number);

  // Stores what was gathered, in order; true, storing nothing, when the work ended, the
  // store has no room for it all, or the block may not write one of its names.
  bool Commit();

 private:
  struct Write {
    std::string name;
    std::string text;
    int32_t number = 0;
    bool isText = false;
  };
  bool Add(Write&& write);

  const CVarContext& context_;
  std::vector<Write> writes_;
  size_t bytes_ = 0;
  bool ended_ = false;
};

}  // namespace velmora
