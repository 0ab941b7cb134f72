// Work of a block weighed against the budget of a save from elsewhere
// (foreignloadwork.h), for tests that set the budget below it.
#pragma once

#include <cstdint>

namespace velmora::test {

// About 3 MiB of work where the variable "long" holds a text of a megabyte: the text
// compared three times.
inline constexpr char kComparisonsOfALongText[] = "$long==long&&long==long&&long==long";
// Less than that work.
constexpr uint64_t kBudgetBelowTheComparisons = uint64_t{2} << 20;

}  // namespace velmora::test
