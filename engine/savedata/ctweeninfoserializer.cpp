/*
 * Bridges CTextLayer::CTweenInfo and the tagged-field archive: Save writes each member under its
 * own number and Load reads it back under the same number, so the two lists must keep the same
 * member-to-number pairing.
 */
#include "engine/savedata/ctweeninfoserializer.h"

#include "classes/serialize/cserializer.h"
#include "classes/text/ctextlayer.h"

namespace velmora {

bool CSaveData::CTweenInfoSerializer::Save(CSerializer& into, const std::any& value) {
  // The archive hands its own values over as constant; a caller may hand its own.
  const CTextLayer::CTweenInfo* record = nullptr;
  // std::any_cast on a pointer gives null unless the held type matches exactly, so the const and
  // the non-const pointer are each tried.
  if (const auto* held = std::any_cast<const CTextLayer::CTweenInfo*>(&value)) {
    record = *held;
  } else if (const auto* mutableHeld = std::any_cast<CTextLayer::CTweenInfo*>(&value)) {
    record = *mutableHeld;
  }
  // Any other held type, or a null pointer, is declined with false.
  if (!record) return false;
  const CTextLayer::CTweenInfo& info = *record;
  // The second argument is the field's number in the archive, not a size; the writes need not
  // follow numeric order.
  into.Write(info.property, 5);
  into.Write(info.entire, 8);
  into.Write(info.ease, 4);
  into.Write(info.offset, 3);
  into.Write(info.duration, 7);
  into.Write(info.delaystep, 6);
  into.Write(info.random, 9);
  into.Write(info.yoyo, 2);
  into.Write(info.out, 1);
  return true;
}

bool CSaveData::CTweenInfoSerializer::Load(CSerializer& from, const std::any& value) {
  // Load must change the record, so only a non-const pointer is accepted here.
  auto* const* held = std::any_cast<CTextLayer::CTweenInfo*>(&value);
  if (!held || !*held) return false;
  CTextLayer::CTweenInfo& info = **held;
  from.Read(info.property, 5);
  from.Read(info.entire, 8);
  from.Read(info.ease, 4);
  from.Read(info.offset, 3);
  from.Read(info.duration, 7);
  from.Read(info.delaystep, 6);
  from.Read(info.random, 9);
  from.Read(info.yoyo, 2);
  from.Read(info.out, 1);
  return true;
}

}  // namespace velmora
