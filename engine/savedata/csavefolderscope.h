// Makes the save folder the current folder for the lifetime of the object, and the
// game folder current again afterwards (the folder that was current, where the
// settings name no game folder). Save files, their dates and the `file_exist` query
// look for plain files there.
#pragma once

#include <string>

namespace velmora {

class CSaveFolderScope {
 public:
  // With `create`, a save folder that does not exist (yet, or any more) is made first,
  // so that what is written goes there rather than into the game folder.
  explicit CSaveFolderScope(bool create = false);
  ~CSaveFolderScope();
  CSaveFolderScope(const CSaveFolderScope&) = delete;
  CSaveFolderScope& operator=(const CSaveFolderScope&) = delete;

  // False when the save folder could not be made current (it does not exist yet):
  // the previous folder, usually the game folder, is then still current.
  bool Entered() const { return entered_; }

 private:
  std::string previous_;
  bool entered_ = false;
};

}  // namespace velmora
