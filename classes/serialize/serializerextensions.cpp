#include "classes/serialize/serializerextensions.h"

namespace velmora {

namespace {
// Made on first use, so that extensions registered from other static initializers
// never find it unbuilt.
SerializerExtensionList& Registry() {
  static SerializerExtensionList registry;
  return registry;
}
}  // namespace

void RegisterSerializerExtension(ISerializerExtension* extension) {
  if (extension) Registry().emplace_back(extension);
}

const SerializerExtensionList& GetSerializerExtensions() {
  return Registry();
}

}  // namespace velmora
