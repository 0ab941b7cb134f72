/*
 * Formats a graphics failure into one line, unit(line): function() name - description, in a
 * 512-byte buffer that snprintf cuts short.
 */
#include "classes/graphics/win32/dxerror.h"

#include <cstdio>

namespace velmora {

std::string FormatDxError(const char* unit, int32_t line, const char* function,
                          platform::d3d9::Result result) {
  char text[512];
  std::snprintf(text, sizeof(text), "%s(%d): %s() %s - %s", unit, line, function,
                platform::d3d9::ErrorName(result), platform::d3d9::ErrorDescription(result));
  return text;
}

}  // namespace velmora
