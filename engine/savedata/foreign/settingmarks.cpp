/*
 * Records, per game-state field, the keys that a block from elsewhere set. The empty key stands
 * for the whole field, and a key starting with "=" stands for one entry. Both public Note forms go
 * through the private Note, which inserts a key on a mark and erases one on an unmark. The map is
 * written and read as serializer field 1.
 */
#include "engine/savedata/foreign/settingmarks.h"

#include "classes/serialize/cserializer.h"

namespace velmora {
namespace {

// An entry's key: never the whole field's, whatever the entry's name (a message layer
// may have the empty name).
std::string EntryKey(const std::string& entry) {
  // An entry named "msg" gets the key "=msg", so even an entry with an empty name never matches
  // the whole field's key.
  return "=" + entry;
}

}  // namespace

void CSettingMarks::Note(int32_t field, bool fromElsewhere) {
  Note(field, std::string(), fromElsewhere);
}

void CSettingMarks::NoteEntry(int32_t field, const std::string& entry, bool fromElsewhere) {
  Note(field, EntryKey(entry), fromElsewhere);
}

void CSettingMarks::Note(int32_t field, const std::string& key, bool fromElsewhere) {
  if (fromElsewhere) {
    marks_[field].insert(key);
    return;
  }
  auto found = marks_.find(field);
  if (found == marks_.end()) return;
  // Unmarking the whole field drops the field's key set, and every entry mark with it.
  if (key.empty()) {
    marks_.erase(found);
    return;
  }
  found->second.erase(key);
  // An emptied set is removed from the map, because MarkedAny only tests whether the field is in
  // the map.
  if (found->second.empty()) marks_.erase(found);
}

bool CSettingMarks::Marked(int32_t field) const {
  auto found = marks_.find(field);
  return found != marks_.end() && found->second.count(std::string());
}

bool CSettingMarks::MarkedEntry(int32_t field, const std::string& entry) const {
  auto found = marks_.find(field);
  return found != marks_.end() &&
         (found->second.count(EntryKey(entry)) || found->second.count(std::string()));
}

void CSettingMarks::Save(CSerializer& into) const {
  into.Write(marks_, 1);
}

void CSettingMarks::Load(CSerializer& from) {
  from.Read(marks_, 1);
}

}  // namespace velmora
