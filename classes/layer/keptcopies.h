// The copies that the software drawing of image layers keeps beside their pictures:
// the picture scaled, turned, mirrored, clipped or masked into screen orientation
// (CLayer::PrepareDrawSurface), made when the layer is drawn and kept until its next
// change, for as long as the layer lives. A 16 x 16 picture scaled a hundredfold keeps a
// copy of the whole screen; a hardware layer keeps none.
//
// They are reckoned here before a change is made, at the largest size drawing may make
// them: the extent of the transformed picture over every value that the transforms of
// the layer and of its parents may take while their tweens run (transformreach.h), cut
// to the surface it is drawn into. Front pages are drawn on the screen; back pages on
// the screen after the next flip, and into the next screen's picture while a transition
// runs.
//
// Each character of a text layer shows its glyph's cell through an image layer of its
// own, whose copy is charged when the character is made at the character's own scales
// and turns (classes/text/textkeeps.h). What the transforms of the text layer and of the
// nodes above it add to that copy is reckoned here, beyond that charge.
//
// The same walk reckons what each frame draws of the nodes of image layers and
// animations met (their areas): the extent of each on the screen, or on the next
// screen's picture, however it is drawn (by a hardware layer too), and the copy that
// software drawing makes anew at every frame where tweens move a scale or the rotation,
// or the picture a movie decodes into. A node draws one of its pages on the screen, and
// an animation one frame at a time: the largest counts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classes/geometry/cmatrix2d.h"
#include "classes/layer/transformreach.h"

namespace velmora {

class CLayer;
class CTextBlock;
class CTextLayer;
class CVelmoraLayer;
struct CTextTransform;
class IDisplayObject;
class ILayer;

// A surface the tree is drawn into: the matrix its root is drawn with, and its size.
struct CopyTarget {
  CMatrix2D matrix;
  int32_t width = 0;
  int32_t height = 0;
};

// The copy of one image layer: that of a page of a node of the tree (`slot` the page),
// or of an animation's frame (slot 0). A holder keeps at most one copy per slot: each
// new one replaces the last.
struct KeptCopy {
  std::weak_ptr<const void> holder;
  int32_t slot = 0;
  int64_t bytes = 0;
};

// What drawing the node of one image layer or animation (the holder) does each frame,
// at the most: the pixels it blends, and those it prepares again (a copy that its tweens
// turn or scale, a movie's picture).
struct DrawnArea {
  std::weak_ptr<const void> holder;
  int64_t blended = 0;
  int64_t prepared = 0;
};

// The extent of a picture's pixel centres through the transforms between it and a
// target, over the values that their tweens let them take: each transform widens the
// box it is given to the box around what it makes of it.
class CReachBox {
 public:
  CReachBox(int32_t width, int32_t height);
  // Through an object's own scale, mirroring and rotation, each over its value now and
  // those `reach` (may be null) adds. False when it draws nothing at any of them (a scale
  // below one unit hides the object and everything below it).
  bool Through(const IDisplayObject& object, const TransformReach* reach);
  // Through a text block's or character's own scales and rotation.
  bool Through(const CTextTransform& transform);
  // Through the linear part of a matrix.
  void Through(const CMatrix2D& matrix);
  // Nothing scaled, turned or mirrored the picture.
  bool Plain() const { return plain_; }
  // A tween moves a scale or the rotation it went through: drawing makes its copy anew
  // at every frame.
  bool Varies() const { return varies_; }
  // The pixels of a copy of the box cut to a surface of width x height.
  int64_t Pixels(int32_t width, int32_t height) const;

 private:
  bool Through(const TransformReach& values, bool mirrored);
  void Turn(double low, double high);

  double width_;
  double height_;
  bool plain_ = true;
  bool varies_ = false;
};

class CKeptCopies {
 public:
  // `screen`: the screen, with its fit; `next`: the next screen's picture that a
  // transition draws the back pages into.
  CKeptCopies(const CopyTarget& screen, const CopyTarget& next);

  // Reckons `object`'s own transform (scales, rotation, mirroring and clip) from
  // `transform`: a change not made yet.
  void SupposeTransform(const IDisplayObject* object, std::shared_ptr<const IDisplayObject> transform);
  // Reckons `node`'s tweens to reach `reach` as well: a tween not begun yet.
  void SupposeReach(const CVelmoraLayer* node, const TransformReach& reach);

  // The copies of the image layers at and below `node`, the node at `path` below `root`
  // (the empty path is the root), on its back pages, or on its front pages with `front`.
  // Nothing when `path` leads elsewhere on those pages.
  void AddSubtree(const CVelmoraLayer& root, const std::string& path,
                  const std::shared_ptr<CVelmoraLayer>& node, bool front);
  // The copy of the image layer of `node`, not in the tree yet, once it is put at
  // `path`.
  void AddNewNode(const CVelmoraLayer& root, const std::string& path,
                  const std::shared_ptr<CVelmoraLayer>& node);
  // The copy of `frame` once `animation` shows it: the back page of `node` at `path`, or
  // of a new node to be put there.
  void AddFrame(const CVelmoraLayer& root, const std::string& path,
                const std::shared_ptr<const CVelmoraLayer>& node, const IDisplayObject& animation,
                const std::shared_ptr<ILayer>& frame);

  // The copies of the glyphs of `layer`, a message layer that the stage draws over the
  // tree on the screen, its tweens reaching `reach` (may be null).
  void AddDrawnAlone(const CTextLayer& layer, const TransformReach* reach);
  // The copies of the glyphs of `block`, about to join `layer`: the object of the node
  // at `path` below `root`, or (path null) drawn alone over the tree.
  void AddNewBlock(const CVelmoraLayer& root, const std::string* path, const CTextLayer& layer,
                   const CTextBlock& block);

  // One for each holder and slot, at the largest size found.
  const std::vector<KeptCopy>& Copies() const { return copies_; }
  // One for each node of an image layer or animation met, at the largest area found.
  const std::vector<DrawnArea>& Areas() const { return areas_; }

 private:
  // A display object between a layer and the target, with what its node's tweens reach.
  struct Step {
    const IDisplayObject* transform = nullptr;
    TransformReach reach;
    bool reaches = false;
  };
  using Steps = std::vector<Step>;

  const IDisplayObject& TransformOf(const IDisplayObject& object) const;
  Step StepOf(const IDisplayObject& object, const CVelmoraLayer* node) const;
  // The node at `path` below `root` on one side of the pages, with the objects above it
  // from the root down; null where the path ends on the way.
  const CVelmoraLayer* Walk(const CVelmoraLayer& root, const std::string& path, bool front,
                            Steps& above) const;
  // The objects above a node to be put at `path` on the back pages.
  void AboveNew(const CVelmoraLayer& root, const std::string& path, Steps& above) const;
  // What draws a layer each frame: `drawn` (the node of the layer, or of the animation
  // whose frame it is), and whether a movie decodes into its picture.
  struct Drawer {
    std::shared_ptr<const void> drawn;
    bool decoded = false;
  };
  void AddLayer(const std::shared_ptr<const void>& holder, int32_t slot, const IDisplayObject& object,
                const Step& own, const Step* between, const Steps& above, bool front, const Drawer& drawer);
  // The glyphs of the blocks of a text layer's lines, `own` the layer's step.
  void AddText(const CTextLayer& layer, const Step& own, const Steps& above, bool front);
  // The glyphs of a block, on `line` (null: one not placed yet).
  void AddBlock(const CTextBlock& block, const IDisplayObject* line, const Step& layer, const Steps& above,
                bool front);
  void Keep(const std::shared_ptr<const void>& holder, int32_t slot, int64_t bytes);
  void Draw(const std::shared_ptr<const void>& drawn, int64_t blended, int64_t prepared);

  CopyTarget screen_;
  CopyTarget next_;
  const IDisplayObject* supposedObject_ = nullptr;
  std::shared_ptr<const IDisplayObject> supposedTransform_;
  const CVelmoraLayer* supposedNode_ = nullptr;
  TransformReach supposedReach_;
  std::vector<KeptCopy> copies_;
  std::map<std::pair<const void*, int32_t>, size_t> keys_;
  std::vector<DrawnArea> areas_;
  std::map<const void*, size_t> drawnKeys_;
};

}  // namespace velmora
