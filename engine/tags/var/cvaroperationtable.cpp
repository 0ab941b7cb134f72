/*
 * Keeps the var operations in a hash map keyed by the exact system value, and dispatches each
 * block to one of them. Run restarts the context's own meter, stores a present data parameter, and
 * otherwise looks up system. StoreData applies the data rule straight to the store, with no
 * context or meter. MakeBasicVarOperations fills a table from the four families that need only
 * variables, random source and log.
 */
#include "engine/tags/var/cvaroperationtable.h"

#include <algorithm>
#include <utility>

#include "engine/cvelmoravariables.h"
#include "engine/tags/tagparams.h"
#include "engine/tags/var/charsetoperations.h"
#include "engine/tags/var/codecoperations.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/stringoperations.h"
#include "engine/tags/var/variableoperations.h"

namespace velmora {

void CVarOperationTable::Add(const std::string& system, Operation operation) {
  operations_[system] = std::move(operation);
}

bool CVarOperationTable::Contains(const std::string& system) const {
  return operations_.count(system) != 0;
}

bool CVarOperationTable::StoreData(const CScriptBlock& block, CVelmoraVariables& variables) {
  const std::string* data = FindParam(block, "data");
  if (!data) return false;
  // A static empty string, so that an absent name still yields a reference that outlives the call.
  static const std::string kNoName;
  const std::string* name = FindParam(block, "name");
  variables.SetString(name ? *name : kNoName, *data);
  return true;
}

std::vector<std::string> CVarOperationTable::Systems() const {
  std::vector<std::string> systems;
  for (const auto& [system, operation] : operations_) systems.push_back(system);
  // Sorted because a hash map's order is unspecified; entries "to_utf8" and "date" come back as
  // "date", "to_utf8".
  std::sort(systems.begin(), systems.end());
  return systems;
}

void CVarOperationTable::Run(const CVarContext& context) const {
  // Done first, even on the data path, so that a meter left used or ended by the last run does not
  // end this one.
  context.StartWork();
  if (const std::string* data = FindParam(context.Block(), "data")) {
    context.SetText(context.Name(), *data);
    return;
  }
  // An absent system does nothing, and so does a present one with no entry.
  if (!context.Has("system")) return;
  auto found = operations_.find(context.Text("system"));
  if (found != operations_.end()) found->second(context);
}

CVarOperationTable MakeBasicVarOperations() {
  CVarOperationTable table;
  AddVariableOperations(table);
  AddStringOperations(table);
  AddCharsetOperations(table);
  AddCodecOperations(table);
  return table;
}

}  // namespace velmora
