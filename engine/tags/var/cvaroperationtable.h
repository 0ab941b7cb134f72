// The operations of the `var` tag, by the value of its `system` parameter.
//
// Each family of operations adds its entries; operations that query the engine's
// subsystems are added by the engine as those subsystems arrive. A `system` value
// with no entry does nothing and logs nothing, as an unknown value does.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

class CScriptBlock;
class CVarContext;
class CVelmoraVariables;

class CVarOperationTable {
 public:
  using Operation = std::function<void(const CVarContext&)>;

  // Adds or replaces the operation for a `system` value (compared exactly).
  void Add(const std::string& system, Operation operation);
  bool Contains(const std::string& system) const;
  // The `system` values that have an operation, in order.
  std::vector<std::string> Systems() const;

  // A present `data` is stored as text under `name` and wins over `system`;
  // otherwise the operation named by `system` runs, if there is one. The context's
  // work starts afresh (CVarContext::StartWork).
  void Run(const CVarContext& context) const;
  // The first rule of Run alone, which needs no context and keeps no rule of a
  // context's: false when there is no `data`.
  static bool StoreData(const CScriptBlock& block, CVelmoraVariables& variables);

 private:
  std::unordered_map<std::string, Operation> operations_;
};

// The operations that need nothing of the engine but its variables, random source
// and log: variables, strings, character sets and codecs.
CVarOperationTable MakeBasicVarOperations();

}  // namespace velmora
