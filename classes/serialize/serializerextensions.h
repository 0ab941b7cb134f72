// The process-wide registry of serializer extensions.
//
// Extensions are asked in registration order and the first that answers true is the
// only one that ever sees values of its type. There is no removal: the registry lives
// until the process ends and deletes the extensions then.
#pragma once

#include <memory>
#include <vector>

#include "classes/serialize/iserializerextension.h"

namespace velmora {

using SerializerExtensionList = std::vector<std::shared_ptr<ISerializerExtension>>;

// Takes ownership of `extension` and appends it; null is ignored.
void RegisterSerializerExtension(ISerializerExtension* extension);

const SerializerExtensionList& GetSerializerExtensions();

}  // namespace velmora
