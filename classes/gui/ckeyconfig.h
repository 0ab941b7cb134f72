// Key roles: numbered actions of the engine mapped to sets of virtual-key codes.
//
// The wheel pseudo keys 136 and 137 are kept as per-role flags, never in the key sets.
// A role that was never filled answers false; looking it up gives it empty entries.
// The queries inherit the input state's guards (nothing while the window is not in
// front, mouse buttons only inside the client area).
#pragma once

#include <cstdint>
#include <map>
#include <set>

namespace velmora {

class CInput;

class CKeyConfig {
 public:
  using KeyMap = std::map<int32_t, std::set<int32_t>>;

  // Takes the input singleton, which must exist by then.
  CKeyConfig();
  virtual ~CKeyConfig() = default;

  void Add(int32_t role, int32_t key);
  void Clear(int32_t role);
  // Some key of the role is held.
  bool IsDown(int32_t role);
  // Some key of the role was pressed this frame.
  bool IsDownEdge(int32_t role);
  // As IsDownEdge, but Enter pressed with Alt held (the fullscreen toggle) is no
  // decision of a role that holds Enter.
  bool IsDecide(int32_t role);

 protected:
  CInput* input_;
  KeyMap keys_;
  std::map<int32_t, bool> wheelUp_;
  std::map<int32_t, bool> wheelDown_;

 private:
  enum class Query { kDown, kDecide };
  bool Ask(int32_t role, Query query);
};

}  // namespace velmora
