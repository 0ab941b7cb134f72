// A writer and reader for values that are neither scalars, strings, containers nor
// ISerializable objects.
//
// The serializer offers such a value to every registered extension in registration
// order (see serializerextensions.h), inside a nested archive of its own. Save gets a
// std::any holding `const T*`, Load one holding `T*`; an extension that knows the type
// writes or reads the value and answers true, any other answers false and does
// nothing.
#pragma once

#include <any>

namespace velmora {

class CSerializer;

class ISerializerExtension {
 public:
  virtual ~ISerializerExtension() = default;
  virtual bool Save(CSerializer& into, const std::any& value) = 0;
  virtual bool Load(CSerializer& from, const std::any& value) = 0;
};

}  // namespace velmora
