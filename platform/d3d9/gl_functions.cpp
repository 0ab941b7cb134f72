/*
 * Resolves each entry of VELMORA_GL_FUNCTIONS through SDL into its GlFunctions member. It keeps
 * going past failures and returns true if any lookup came back null.
 */
#include "platform/d3d9/gl_functions.h"

#include <SDL.h>

namespace velmora::platform::d3d9::detail {

bool GlFunctions::Load() {
  bool missing = false;
#define VELMORA_GL_LOAD(type, name, symbol)                      \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#symbol)); \
  missing = missing || name == nullptr;
  VELMORA_GL_FUNCTIONS(VELMORA_GL_LOAD)
#undef VELMORA_GL_LOAD
  return missing;
}

}  // namespace velmora::platform::d3d9::detail
