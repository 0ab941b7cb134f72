// Base64 of RFC 4648: the standard alphabet ("+" and "/"), "=" padding, no line
// breaks. Only encoding is needed: scripts sign and send data, they never receive it
// in this form.
#pragma once

#include <cstddef>
#include <string>

namespace velmora {

std::string Base64Encode(const unsigned char* bytes, size_t count);
inline std::string Base64Encode(const std::string& bytes) {
  return Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace velmora
