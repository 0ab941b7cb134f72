// `var` operations on texts and arrays of texts: "length", "find", "substr",
// "implode" and "explode". Lengths and offsets count bytes, not characters.
#pragma once

namespace velmora {

class CVarOperationTable;

void AddStringOperations(CVarOperationTable& table);

}  // namespace velmora
