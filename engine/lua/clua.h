// The engine's Lua host.
//
// Holds only what the engine needs so far: a host without a Lua state. Lua text runs
// as nothing (and so never fails), no function can be found, and there is no tag
// filter. The Lua host replaces it.
#pragma once

#include <map>
#include <string>

namespace velmora {

class CScriptBlock;
class CVelmora;

class CLua {
 public:
  using Arguments = std::map<std::string, std::string>;

  explicit CLua(CVelmora*) {}
  virtual ~CLua() = default;

  // Runs a chunk of Lua text; true on failure with lastError set.
  bool DoString(const std::string&) { return false; }
  // Calls the function at a dotted global name; true on failure with lastError set.
  bool CallFunction(const std::string& name, const Arguments& arguments);
  bool CallFunction(const std::string& name) { return CallFunction(name, Arguments()); }
  // Offers the block to the tag filter; `taken` tells that the filter took it. True on
  // failure with lastError set.
  bool TagFilter(const CScriptBlock&, bool&) { return false; }

  std::string lastError;
};

}  // namespace velmora
