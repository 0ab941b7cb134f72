// The text a graphics failure leaves in the object that failed: the unit, the line, the
// function, the result's name and its description.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d9/d3d9.h"

namespace velmora {

std::string FormatDxError(const char* unit, int32_t line, const char* function,
                          platform::d3d9::Result result);

}  // namespace velmora
