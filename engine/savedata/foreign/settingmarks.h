// Which settings of the game state came from elsewhere (settingrules.h): those that a
// block of a save from elsewhere changed (a fontdefault, chgmsg, scetween, glyph or
// keyconfig it queued or left to run later, CScriptBlock::foreignLoad), and those that a
// load from elsewhere took from its file.
//
// A setting is a field of the game state (gamestatefields.h), whole, or one entry of it
// where the field holds one per message layer, key role or backlog list. The game's own
// block that sets it again makes it the game's. Every save the engine writes keeps the
// marks (field kSettingMarksField), so that a later load, the player's own included,
// judges those settings by their rules as it judges a save from elsewhere's; a reader
// that does not know the field skips it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "classes/serialize/iserializable.h"

namespace velmora {

class CSettingMarks : public ISerializable {
 public:
  // A field's setting was changed by a block from elsewhere (marked) or by the game's
  // own (unmarked); the game's own change of the whole field unmarks its every entry.
  void Note(int32_t field, bool fromElsewhere);
  void NoteEntry(int32_t field, const std::string& entry, bool fromElsewhere);
  // The whole field came from elsewhere.
  bool Marked(int32_t field) const;
  // The entry, or the whole field, came from elsewhere.
  bool MarkedEntry(int32_t field, const std::string& entry) const;
  // Some entry of the field, or the whole of it, came from elsewhere.
  bool MarkedAny(int32_t field) const { return marks_.count(field) != 0; }
  bool Empty() const { return marks_.empty(); }
  void Clear() { marks_.clear(); }

  // Field 1: per field, the marked entries, each after "=", and "" for the whole.
  void Save(CSerializer& into) const override;
  void Load(CSerializer& from) override;

  bool operator==(const CSettingMarks& other) const { return marks_ == other.marks_; }

 private:
  void Note(int32_t field, const std::string& key, bool fromElsewhere);

  std::map<int32_t, std::set<std::string>> marks_;
};

}  // namespace velmora
