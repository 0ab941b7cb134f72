/*
 * A single counter that each mark raises and each drawing pass compares between frames.
 */
#include "classes/graphics/screenchanges.h"

namespace velmora {
namespace {

uint64_t g_changes = 0;

}  // namespace

void MarkScreenChanged() {
  ++g_changes;
}

uint64_t GetScreenChangeCount() {
  return g_changes;
}

}  // namespace velmora
