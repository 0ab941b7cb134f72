// A node of the layer tree, with a front and a back page.
//
// Holds only what the engine needs so far: an empty group node. It has no children,
// so every path finds nothing, and it has no movie. The layers subsystem replaces it
// (its real constructors take the stage's surface manager).
#pragma once

#include <memory>
#include <string>

namespace velmora {

class CVelmoraLayer {
 public:
  // The node at the dotted path below this one; empty when any name is missing.
  std::shared_ptr<CVelmoraLayer> Find(const std::string&) const { return nullptr; }
  // Puts `node` at the path in the back page (an empty node removes the entry).
  void Insert(const std::string&, const std::shared_ptr<CVelmoraLayer>&) {}
  // Makes every back page the front page.
  void Flip() {}
  bool IsMoviePlaying() const { return false; }
  // Pauses (true) or resumes the movies of this node and of every node below it.
  void PauseMovies(bool) {}
  void SetVisible(bool visible) { visible_ = visible; }
  bool IsVisible() const { return visible_; }

 private:
  bool visible_ = true;
};

}  // namespace velmora
