/*
 * Turns result codes into a name and an English sentence for logs and error messages, with one
 * switch per function over the same six codes. Both return string literals with static storage,
 * which the caller must not free.
 */
#include "platform/d3d9/d3d9.h"

namespace velmora::platform::d3d9 {

const char* ErrorName(Result result) {
  switch (result) {
    case D3D_OK:
      return "D3D_OK";
    case D3DERR_DEVICELOST:
      return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET:
      return "D3DERR_DEVICENOTRESET";
    case RESULT_INVALID_CALL:
      return "RESULT_INVALID_CALL";
    case RESULT_NOT_AVAILABLE:
      return "RESULT_NOT_AVAILABLE";
    case RESULT_OUT_OF_MEMORY:
      return "RESULT_OUT_OF_MEMORY";
    // Any other code, S_FALSE included, gives "Unknown" here and "n/a" from ErrorDescription.
    default:
      return "Unknown";
  }
}

const char* ErrorDescription(Result result) {
  switch (result) {
    case D3D_OK:
      return "No error occurred.";
    case D3DERR_DEVICELOST:
      return "The device has been lost but cannot be reset at this time.";
    case D3DERR_DEVICENOTRESET:
      return "The device has been lost but can be reset at this time.";
    case RESULT_INVALID_CALL:
      return "The method call is invalid: a parameter has an invalid value or the object is in the wrong "
             "state.";
    case RESULT_NOT_AVAILABLE:
      return "The device or the requested feature is not available (no usable OpenGL 3.3 context).";
    case RESULT_OUT_OF_MEMORY:
      return "The graphics memory or the system memory is exhausted.";
    default:
      return "n/a";
  }
}

}  // namespace velmora::platform::d3d9
