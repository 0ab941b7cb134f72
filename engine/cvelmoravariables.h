// The engine's variable store: the expression-capable table of game variables, plus
// the local scopes of macro calls and the change mark of the game-wide variables.
//
// Reads look at the innermost local scope first and then at the store's own table;
// writes always go to the store's own table, so a macro parameter keeps shadowing
// the global variable of its name until the macro returns. A write that stores a
// value equal to the one held changes nothing: the variable keeps its representation
// and the game-wide change mark stays as it was.
//
// A scope belongs to a call in progress (CVelmora::Call, an event handler) and goes
// with its return. Since it is read first, what fills it decides what the game's own
// expressions read: a save brings back one scope per call it holds and none holding a
// "g.", "s." or "t." name, and a macro called under a closed gate (below) gets no such
// parameter.
//
// Name prefixes decide where a variable is kept: "s." in system.dat, "g." in
// saveg.dat (written only when marked changed), "t." nowhere, anything else in the
// slot saves through Save and Load.
//
// The player's data that outlives every slot ("g" and "s", and the names that begin
// "g." or "s.") is not a save's to change. While a Gate is in force (what a save from
// elsewhere brought, or what it left to run later, runs), the store itself refuses
// every write, creation and deletion of such a name, whatever path asks for it (a
// tag's parameter, an operation, an expression, a handler, a deferred write), and an
// absent such name that an expression reads reads as 0 without being created. Only
// the engine's writes under names of its own choosing (SetEngineInt, SetEngineString)
// pass it. A store without a gate pays one test of a pointer per write.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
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

  // While it lives, the store's gate is closed (`closed`) or open for what runs: the
  // player's data is refused to a closed one (see above). Scopes nest, the innermost
  // counts: a deferred write of the game's own opens it again, and the start of a new
  // game (CVelmora::Init) is the engine's own work, open whoever asked for it. A closed
  // gate remembers what it refused, for its owner to tell.
  class Gate {
   public:
    explicit Gate(CVelmoraVariables& store, bool closed = true) : store_(store), outer_(store.gate_) {
      store.gate_ = closed ? this : nullptr;
    }
    ~Gate();
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // A write, creation or deletion of the player's data was refused meanwhile.
    bool Refused() const { return refused_; }

   private:
    friend class CVelmoraVariables;
    CVelmoraVariables& store_;
    Gate* outer_;
    bool refused_ = false;
    // An absent name of the player's data was read as 0: what the reading expressions
    // keep of it must be looked up again once the gate is gone, when reading creates it.
    bool readAbsent_ = false;
  };
  // True while a closed gate is in force.
  bool Gated() const { return gate_ != nullptr; }
  // False, remembering the refusal, when a closed gate is in force and `name` is the
  // player's data (IsPlayerData); true otherwise.
  bool MayWrite(const std::string& name) { return !gate_ || !IsPlayerData(name) || Refuse(); }

  CVariant* Find(const std::string& name) override;
  int32_t GetInt(const std::string& name) override;
  std::string GetString(const std::string& name) override;
  // Skipped when the own table already holds this number, or a numeric text of the
  // same value ("05" stays "05" when assigned 5). A change of a "g." name marks the
  // game-wide variables changed. True, storing nothing, when the gate refuses the name
  // or the store's bounds refuse it; false otherwise.
  bool SetInt(const std::string& name, int32_t value) override;
  // Skipped when the own table's value already reads as exactly this text (the
  // number 5 stays a number when assigned "5"). True when refused, as SetInt.
  bool SetString(const std::string& name, const std::string& value) override;
  // The engine's own writes, under names it chooses itself (the status variables
  // s.status.*, s.overflowed, s.clickskip, s.result, s.current_message_layer, the
  // settings a new game starts with): they pass the gate.
  bool SetEngineInt(const std::string& name, int32_t value);
  bool SetEngineString(const std::string& name, const std::string& value);
  // As CVariables::Erase; the empty name, which erases the player's data with the rest,
  // and any name of the player's data are refused by a closed gate.
  void Erase(const std::string& name) override;

  // A new innermost scope with this store's charset; the store owns it.
  CVelmoraVariables* PushScope();
  // Gives the innermost scope the parameter `name` (a macro's call); true, setting
  // nothing, when refused. A scope is read before the player's data and the game's
  // temporaries, so that under a closed gate a name kept elsewhere ("g.", "s.", "t.")
  // is refused as a write of it would be.
  bool SetLocal(const std::string& name, const std::string& value);
  // Deletes the innermost scope; nothing when there is none. The store keeps a few
  // emptied scopes for the next pushes: calls happen on nearly every pass of a script
  // loop.
  void PopScope();
  // The innermost scope, or null outside every call.
  CVelmoraVariables* CurrentScope() const;
  // How many scopes there are: one per call in progress (CVelmora::callStack).
  size_t ScopeCount() const { return scopes_.size(); }
  // True when a scope holds a name kept elsewhere ("g.", "s.", "t."): one that hides the
  // player's data or the game's temporaries. Only the game's own macro calls make such
  // scopes; no save brings one back.
  bool ScopesHoldKeptElsewhere() const;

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
  // Removes the variables that the slot saves do not hold ("g.", "s." and "t." names),
  // from the own table and from every scope, which the engine never writes there: how
  // many there were.
  size_t DropKeptElsewhere();
  // Leaves one scope for each of `calls` calls: the bottom scopes belong to the bottom
  // calls, those past the calls are removed, and a call without a scope gets an empty
  // one. How many scopes were removed.
  size_t PairScopesWithCalls(size_t calls);
  // The quote characters of the expressions, and taking those of `other` (a save from
  // elsewhere does not set how the game's expressions read): true when they differed.
  const std::set<char>& Quotes() const { return quoteChars_; }
  bool TakeQuotesOf(const CVelmoraVariables& other);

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
  // change mark. True, storing nothing, when the file cannot be opened, its name
  // leaves the save folder (IsInsideSaveFolder) or the gate refuses `name`. The game
  // folder is the current folder afterwards.
  bool SetFileUpdateTime(const std::string& name, const std::string& file, const std::string& format);

 private:
  using Scopes = std::deque<std::unique_ptr<CVelmoraVariables>>;

  // Makes this store what a new one is, keeping the storage that does not show.
  void Empty();
  // Remembers a refusal of the gate in force: false.
  bool Refuse() {
    gate_->refused_ = true;
    return false;
  }
  // An absent name of the player's data reads as 0 without being created while a closed
  // gate is in force.
  bool CreatesWhenRead(const std::string& name) override;

  Gate* gate_ = nullptr;

  bool globalChanged_ = false;
  bool loadedPastBounds_ = false;
  size_t mostLoaded_ = kMostVariables;
  Scopes scopes_;
  std::vector<std::unique_ptr<CVelmoraVariables>> spareScopes_;
  static constexpr size_t kMostSpareScopes = 16;
};

}  // namespace velmora
