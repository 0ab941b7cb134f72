// A node of the layer tree, with a front and a back page.
//
// Holds only what the engine needs so far: group nodes and nodes that show a display
// object, children by name with a front and a back page, lookup by dotted path, and
// the node's display object. It has no movie, no tweens and draws nothing. The layers
// subsystem replaces it (its real constructors take the stage's surface manager).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "classes/layer/idisplayobject.h"

namespace velmora {

class CVelmoraLayer {
 public:
  using Children = std::map<std::string, std::shared_ptr<CVelmoraLayer>>;

  // An empty group node.
  CVelmoraLayer();
  // A node that shows `content`.
  explicit CVelmoraLayer(std::shared_ptr<IDisplayObject> content);

  // The node at the dotted path below this one, looked up name by name in the front
  // pages; empty when any name is missing. An empty path names the child whose name
  // is empty.
  std::shared_ptr<CVelmoraLayer> Find(const std::string& path) const;
  // Puts `node` at the path in the back page of the addressed parent, replacing the
  // node there (an empty node removes the entry). Seen after the next Flip.
  void Insert(const std::string& path, const std::shared_ptr<CVelmoraLayer>& node);
  // Makes every back page the front page, recursively.
  void Flip();
  const Children& GetChildren() const { return front_; }
  // The display object of the node; never empty.
  std::shared_ptr<IDisplayObject> GetDisplayObject() const { return content_; }
  // With an empty path, every node below this one at any depth keyed by its dotted
  // path from here, group nodes included; with a path, the nodes below that node.
  void CollectNodes(const std::string& path,
                    std::map<std::string, std::shared_ptr<CVelmoraLayer>>& nodes) const;
  void CollectNodes(const std::string& path, std::map<std::string, std::shared_ptr<CVelmoraLayer>>& nodes,
                    const std::string& prefix) const;

  bool IsMoviePlaying() const { return false; }
  // Pauses (true) or resumes the movies of this node and of every node below it.
  void PauseMovies(bool) {}
  void SetVisible(bool visible) { content_->SetVisible(visible); }
  bool IsVisible() const { return content_->IsVisible(); }

 private:
  std::shared_ptr<IDisplayObject> content_;
  Children front_;
  Children back_;
  // The back page differs from the front page until the next Flip.
  bool backChanged_ = false;
};

}  // namespace velmora
