// Writes and reads the character-tween records of the text layers
// (CTextLayer::CTweenInfo), which the save data and the backlog keep in lists.
//
// A record is a nested archive of nine fields: 5 property (4 bytes), 8 entire (1),
// 4 ease (4), 3 offset (4), 7 duration (4), 6 delay step (4), 9 random order (1),
// 2 back-and-forth count (4), 1 out (1), written in that order. A field the archive
// lacks leaves its member as it was.
#pragma once

#include <any>

#include "classes/serialize/iserializerextension.h"
#include "engine/savedata/csavedata.h"

namespace velmora {

class CSaveData::CTweenInfoSerializer : public ISerializerExtension {
 public:
  // Each handles exactly a CTextLayer::CTweenInfo and declines any other type.
  bool Save(CSerializer& into, const std::any& value) override;
  bool Load(CSerializer& from, const std::any& value) override;
};

}  // namespace velmora
