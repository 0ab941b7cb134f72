#include "engine/tags/var/variableoperations.h"

#include <utility>

#include "engine/cvelmoravariables.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"

namespace velmora {
namespace {

void VarExist(const CVarContext& context) {
  CVelmoraVariables& variables = context.Variables();
  const std::string& target = context.Text("target");
  bool exists;
  if (context.Switch("local")) {
    // Only the innermost macro's own parameters count; outside every call there is
    // no local variable at all.
    CVelmoraVariables* scope = variables.CurrentScope();
    exists = scope && scope->GetTable().count(target) != 0;
  } else {
    exists = variables.Find(target) != nullptr;
  }
  context.SetNumber(context.Name(), exists ? 1 : 0);
}

void Delete(const CVarContext& context) {
  context.Erase(context.Name());
}

void Array(const CVarContext& context) {
  context.SetNumber(context.Name() + ".size", 0);
}

void Random(const CVarContext& context) {
  int32_t draw = context.DrawRandom();
  int32_t value = draw;
  // With only one bound given, the other reads as 0, as any absent number does.
  if (context.Has("min") || context.Has("max"))
    value = RandomInRange(draw, context.Number("min"), context.Number("max"));
  context.SetNumber(context.Name(), value);
}

}  // namespace

int32_t RandomInRange(int32_t draw, int32_t min, int32_t max) {
  if (max < min) std::swap(min, max);
  int64_t count = int64_t{max} - min + 1;  // 1 .. 2^32
  return static_cast<int32_t>(min + int64_t{draw} % count);
}

void AddVariableOperations(CVarOperationTable& table) {
  table.Add("var_exist", VarExist);
  table.Add("delete", Delete);
  table.Add("array", Array);
  table.Add("random", Random);
}

}  // namespace velmora
