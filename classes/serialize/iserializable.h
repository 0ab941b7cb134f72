// An object that stores itself in a tagged-field archive.
//
// Save writes the object's fields into the nested archive it is given, Load reads
// them back; a field the archive lacks must leave its member as it was, so that
// archives of older versions still load.
#pragma once

namespace velmora {

class CSerializer;

class ISerializable {
 public:
  virtual ~ISerializable() = default;
  virtual void Save(CSerializer& into) const = 0;
  virtual void Load(CSerializer& from) = 0;

 protected:
  ISerializable() = default;
  // The interface has no state of its own: copying it copies nothing.
  ISerializable(const ISerializable&) = default;
  ISerializable& operator=(const ISerializable&) = default;
};

}  // namespace velmora
