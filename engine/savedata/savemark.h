// The mark that tells the engine's own slot saves from saves made anywhere else.
//
// A save the engine wrote itself is the player's own game and comes back whole; one
// from elsewhere (a server, another player, another machine, a forged file) is outside
// data and comes back as data only (savedstatefilter.h). Every slot save and
// autosave.dat the engine writes carries an HMAC-SHA-256 of the whole file, header
// included, with the mark's own 32 bytes taken as zeros, under a random key of the
// user's own: "velmora/save.key" in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share), made on the first save, readable by the user alone. A key that is
// not private (another's file, a link, open to group or others, in a folder others may
// write) is not used: saves are then written unmarked and load as outside data.
//
// The mark is an ordinary field of the archive (kField, a text of 32 bytes), which a
// reader that knows nothing of it passes over. A copy of the file (the save transfer
// brings the player's own saves back) keeps its mark; any changed byte loses it. No key
// is ever made or used in the game folder or the save folder, where players and servers
// put files: where the user's data folder lies inside one of them, or the key cannot
// be made, saves are written without a mark and load as outside data. Nor is a key of
// another size used or replaced: the player's copy of the key, put back, makes the
// marked saves the player's own again, which a new key never would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "classes/crypto/hmacsha256.h"
#include "platform/file/private_file.h"

namespace velmora {

class CSerializer;

class CSaveMark {
 public:
  // No field of the game-state archive has this id.
  static constexpr int32_t kField = 99;
  static constexpr size_t kSize = 32;
  static constexpr size_t kNone = static_cast<size_t>(-1);

  enum class Key {
    kReady,       // the key is there (made now or before)
    kMissing,     // none yet: nothing was ever marked with one
    kCannotMake,  // it cannot be read or made
    kInsideGame,  // the user's data folder lies in the game or the save folder
    kNotPrivate,  // it, or its folder, is not the user's alone (PrivacyProblem says how)
    kWrongSize,   // it is there but empty or not of kSize bytes: damaged, or no key
  };

  // Where the key lives (a Linux path); empty when the home folder is unknown.
  static std::string KeyPath();
  // Takes the key for marking, making it when there is none yet.
  Key TakeKeyForMarking();
  // True when `file` (header and archive) carries a mark made under this user's key.
  bool IsOwn(const uint8_t* file, size_t size);
  // What the last look for the key found (by TakeKeyForMarking or IsOwn); when it was
  // kNotPrivate, KeyPrivacyProblem tells why and the command that mends it.
  Key LastKey() const { return lastKey_; }
  const platform::PrivacyProblem& KeyPrivacyProblem() const { return problem_; }

  // Adds the mark's field, all zeros, to an archive about to be written.
  static void Reserve(CSerializer& archive);
  // Where the mark's bytes lie in `archive` (the archive alone, without the header);
  // kNone when it holds no mark field of the mark's size.
  static size_t Find(const uint8_t* archive, size_t size);
  // The mark of the file made of `header` and `archive`, whose mark lies at `markAt`
  // of the archive, under the key taken last. All zeros when no key was taken.
  Sha256Digest Sign(const std::string& header, const uint8_t* archive, size_t size, size_t markAt) const;

 private:
  Key ReadKey(bool make);
  Key FetchKey(bool make);

  std::string key_;
  Key lastKey_ = Key::kMissing;
  platform::PrivacyProblem problem_;
};

}  // namespace velmora
