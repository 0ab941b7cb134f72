// `var` operations on variables themselves: "var_exist", "delete", "array" and
// "random".
#pragma once

#include <cstdint>

namespace velmora {

class CVarOperationTable;

void AddVariableOperations(CVarOperationTable& table);

// A draw `r` (0..65535) placed in the range min..max: min + r mod (max - min + 1).
// Reversed bounds are swapped, and the range is counted in 64 bits, so that no range
// divides by zero or overflows. A range of more than 65,536 values yields only
// min..min + 65535.
int32_t RandomInRange(int32_t draw, int32_t min, int32_t max);

}  // namespace velmora
