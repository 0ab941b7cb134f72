// The message text layer with links: every message layer of the stage is one.
//
// Between BeginLink and EndLink every printed character gets an invisible hit area
// that reports clicks and the pointer passing over it. The characters of one link
// glow together with a pulsing white box while the pointer is over any of them; a
// click on one disables every link of the layer and runs the link's callback. A link
// ends at the latest when the layer is next arranged, and lives until its page is
// cleared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "classes/graphics/isurfacefactory.h"
#include "classes/text/ctextlayer.h"
#include "classes/text/ctextline.h"

namespace velmora {

class CLinkableTextLayer : public CTextLayer {
 public:
  using Callback = std::function<void()>;
  class CLinkableOneChar;
  class COneLink;
  using LinkPtr = std::shared_ptr<COneLink>;

  // The factories (not owned) must outlive the layer; without a surface factory no
  // character gets a hit area.
  explicit CLinkableTextLayer(std::shared_ptr<CFontRenderer> renderer = nullptr,
                              ILayerFactory* layerFactory = nullptr,
                              ISurfaceFactory* surfaceFactory = nullptr);
  ~CLinkableTextLayer() override;

  // The copy takes the links over, bound to its own characters: their hit areas report
  // to the copy, and the source keeps its text without links.
  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
  bool AddBlock(BlockPtr block) override;
  // Also drops the page's links.
  void Clear(const TweenInfos& pageOut) override;
  void Clear() override { Clear(TweenInfos()); }
  // Ends an open link first.
  void Arrange() override;

  // A flag for the link tags; the layer's own behaviour does not depend on it.
  virtual bool IsLinkEnabled() const { return linksEnabled_; }
  virtual void SetLinkEnabled(bool enabled) { linksEnabled_ = enabled; }
  // Closes an open link and opens a new one that runs `callback` when clicked.
  virtual void BeginLink(Callback callback);
  virtual void EndLink() { linkOpen_ = false; }
  virtual void EnableLinks();
  virtual void DisableLinks();
  // The links whose callback `drop` is true for stop being links: their characters stay,
  // and can no longer be clicked, nor are enabled again.
  void DropLinksIf(const std::function<bool(const Callback&)>& drop);

  const std::vector<LinkPtr>& GetLinks() const { return links_; }
  bool IsLinkOpen() const { return linkOpen_; }

 protected:
  CLinkableTextLayer(const CLinkableTextLayer& other);

  // After the characters' input pass, each link reacts to its characters' events.
  void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) override;
  CharPtr CreateChar(uint16_t code, bool ruby) override;

 private:
  void DropLinks();

  ISurfaceFactory* surfaceFactory_ = nullptr;
  bool linksEnabled_ = true;
  std::vector<LinkPtr> links_;
  bool linkOpen_ = false;
};

// A character that may belong to a link.
class CLinkableTextLayer::CLinkableOneChar : public CTextChar {
 public:
  // While `layer` has a link open, the character gets a hit area over its advance and
  // its row of the block, no wider and no higher than the layer's text area.
  CLinkableOneChar(CLinkableTextLayer& layer, uint16_t code, bool ruby);
  ~CLinkableOneChar() override;

  // The copy takes over the hit area (now reporting to the copy), the glow and the
  // flags; the source keeps its glyph.
  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;

  // Binds the hit area's click, roll-over and roll-out to this character.
  virtual void EnableLink();
  // Unbinds them, clears the flags and the glow.
  virtual void DisableLink();
  // The glow: the hit area's opacity swings between 0 and 128 every 500 ms.
  virtual void StartPulse();
  // Lets the glow run back to 0 and end there.
  virtual void StopPulse();
  virtual void OnClick() { clicked_ = true; }
  virtual void OnRollOver() { hover_ = true; }
  virtual void OnRollOut() { hover_ = false; }

  // Reads and clears the click flag.
  bool TakeClick() {
    const bool clicked = clicked_;
    clicked_ = false;
    return clicked;
  }
  bool IsHovered() const { return hover_; }
  const std::shared_ptr<ILayer>& GetHitArea() const { return hitArea_; }
  int32_t GetPulseTween() const { return pulseTween_; }

 protected:
  CLinkableOneChar(const CLinkableOneChar& other);

  void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) override;
  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;

 private:
  bool clicked_ = false;
  bool hover_ = false;
  std::shared_ptr<ILayer> hitArea_;
  int32_t pulseTween_ = 0;
};

// The characters of one link and what a click on them runs.
class CLinkableTextLayer::COneLink {
 public:
  COneLink(CLinkableTextLayer* owner, Callback callback) : owner_(owner), callback_(std::move(callback)) {}
  virtual ~COneLink() = default;
  COneLink(const COneLink&) = delete;
  COneLink& operator=(const COneLink&) = delete;

  // Once a frame: a click disables the owner's links and runs the callback; the glow
  // follows the pointer over the link's characters.
  virtual void Update();

  // The characters of `block` (text, then ruby) join the link.
  void AddChars(const CTextBlock& block);
  const std::vector<CLinkableOneChar*>& GetChars() const { return chars_; }
  bool IsHighlighted() const { return highlighted_; }

 private:
  friend class CLinkableTextLayer;

  // Not owned: the characters belong to their blocks, the link to the owner's page.
  std::vector<CLinkableOneChar*> chars_;
  // Null once the owner dropped the link.
  CLinkableTextLayer* owner_;
  Callback callback_;
  bool highlighted_ = false;
};

}  // namespace velmora
