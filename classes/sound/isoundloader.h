// Decodes one kind of sound file into a sound source.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CFile;
class ISound;

// Why a sound file does not play.
enum class SoundRefusal {
  kNone,
  // Missing, of no known format, or damaged.
  kNotPlayable,
  // Its decoder would need more than the bounds allow before the first sample.
  kTooCostly,
  // Its decoder's setup finds no room in the budget that its loader was given.
  kPastBudget,
};

class ISoundLoader {
 public:
  virtual ~ISoundLoader() = default;
  // Replaces the content of `extensions` with the extensions this loader reads,
  // without dots.
  virtual void GetExtensions(std::vector<std::string>& extensions) = 0;
  // The bytes that every file of this loader's format begins with, where its reader
  // looks for them: a file is offered to the loader whose signature it begins with.
  virtual std::string GetSignature() const = 0;
  // Opens a new source on the file (from its start); true on failure, with `sound`
  // left empty.
  virtual bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) = 0;
  // Why the last Load failed.
  virtual SoundRefusal GetLastRefusal() const { return SoundRefusal::kNotPlayable; }
};

}  // namespace velmora
