// Game states with a wait's end in their cursors, which the engine's writer never
// writes (field 5 of a cursor): what only a hand puts into a save.
#pragma once

#include <cstdint>

namespace velmora {
class CSerializer;
class CVelmora;
}  // namespace velmora

namespace velmora::test {

// Far ahead of any clock: 24.8 days after the clock's start.
constexpr int32_t kFarWaitEnd = 2147482647;

// Writes the engine's game state (its fields and its variables) as its writer does,
// with the end `end` in the cursor and in every caller's cursor.
void WriteStateWithWaitEnds(CVelmora& engine, CSerializer& into, int32_t end);

}  // namespace velmora::test
