// The engine's variable store: the expression-capable table of game variables, plus
// the local scopes of macro calls and the change mark of the game-wide variables.
//
// Reads look at the innermost local scope first and then at the store's own table;
// writes always go to the store's own table, so a macro parameter keeps shadowing
// the global variable of its name until the macro returns. A write that stores a
// value equal to the one held changes nothing: the variable keeps its representation
// and the game-wide change mark stays as it was.
//
// Name prefixes decide where a variable is kept: "s." in system.dat, "g." in
// saveg.dat (written only when marked changed), "t." nowhere, anything else in the
// slot saves through Save and Load.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "classes/script/ccompute.h"
#include "classes/serialize/iserializable.h"

namespace velmora {

class CSerializer;

class CVelmoraVariables : public CCompute, public ISerializable {
 public:
  CVelmoraVariables() = default;
  ~CVelmoraVariables() override;
  CVelmoraVariables(const CVelmoraVariables&) = delete;
  CVelmoraVariables& operator=(const CVelmoraVariables&) = delete;

  CVariant* Find(const std::string& name) override;
  int32_t GetInt(const std::string& name) override;
  std::string GetString(const std::string& name) override;
  // Skipped when the own table already holds this number, or a numeric text of the
  // same value ("05" stays "05" when assigned 5). A change of a "g." name marks the
  // game-wide variables changed. Returns false.
  bool SetInt(const std::string& name, int32_t value) override;
  // Skipped when the own table's value already reads as exactly this text (the
  // number 5 stays a number when assigned "5"). Returns false.
  bool SetString(const std::string& name, const std::string& value) override;

  // A new innermost scope with this store's charset; the store owns it.
  CVelmoraVariables* PushScope();
  // Deletes the innermost scope; nothing when there is none. The store keeps a few
  // emptied scopes for the next pushes: calls happen on nearly every pass of a script
  // loop.
  void PopScope();
  // The innermost scope, or null outside every call.
  CVelmoraVariables* CurrentScope() const;

  bool IsGlobalChanged() const { return globalChanged_; }
  void SetGlobalChanged(bool changed) { globalChanged_ = changed; }

  // The slot-save image: field 1 the quote set, field 2 the variables other than
  // "g.", "s." and "t." as texts, field 3 the scopes. Loading replaces everything
  // (the "g.", "s." and "t." variables too) and leaves every loaded value a text. An
  // image of more variables than a store holds is not read (LoadedPastBounds).
  void Save(CSerializer& into) const override;
  void Load(CSerializer& from) override;
  // After Load: what the own variables and the scopes take together, and whether an
  // image of more variables than a store holds was left unread.
  Size LoadedSize() const;
  bool LoadedPastBounds() const;
  // The most variables of its own that Load reads (kMostVariables unless set): an image
  // of more is left unread, as past the bounds.
  void SetMostLoaded(size_t variables) { mostLoaded_ = variables; }
  // Removes the own variables that the slot saves do not hold ("g.", "s." and "t."
  // names), which the engine never writes there: how many there were.
  size_t DropKeptElsewhere();

  // The image of the own variables whose names begin with `prefix`, as one field.
  void SaveByPrefix(CSerializer& into, const std::string& prefix, int32_t id) const;
  // Assigns the texts of such an image; other variables and the change mark stay.
  // True, assigning nothing, when the image alone passes a store's bounds.
  bool LoadByPrefix(CSerializer& from, int32_t id);
  // What the own variables of the game-wide files ("g." and "s.") take.
  Size GameWideSize() const;
  // True for the names of the player's data that outlives every slot: "g" and "s",
  // and those beginning "g." or "s." (erasing "g" erases every "g." variable).
  static bool IsPlayerData(const std::string& name);

  // Stores the last-write time (local time) of `file` in the save folder under
  // `name` as a text, formatted by `format` (FormatSaveFileDate), without the "g."
  // change mark. True, storing nothing, when the file cannot be opened or its name
  // leaves the save folder (IsInsideSaveFolder). The game folder is the current folder
  // afterwards.
  bool SetFileUpdateTime(const std::string& name, const std::string& file, const std::string& format);

 private:
  using Scopes = std::deque<std::unique_ptr<CVelmoraVariables>>;

  // Makes this store what a new one is, keeping the storage that does not show.
  void Empty();

  bool globalChanged_ = false;
  bool loadedPastBounds_ = false;
  size_t mostLoaded_ = kMostVariables;
  Scopes scopes_;
  std::vector<std::unique_ptr<CVelmoraVariables>> spareScopes_;
  static constexpr size_t kMostSpareScopes = 16;
};

}  // namespace velmora
