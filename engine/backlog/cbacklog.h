// The message history: every page that the rp tag clears is kept as the script blocks
// that wrote it and the text properties in force at its start, and showing a past
// page means writing those blocks again into a text layer.
//
// Two views:
// - the page view shows one page at a time in a message layer that the engine's
//   backlog state opens, turns and closes;
// - the scroll view is the backlog itself as a display object of the layer tree
//   (backloglayer tag): it lays every page out below the previous one and renders only
//   the pages that meet the visible part of the screen while the script scrolls it by
//   its y position.
// A voice recorded in a page becomes a link that plays it again.
//
// At most kMaxPages pages are kept, the oldest dropped first. The slot saves store
// the pages, their blocks and property stacks and the four tween lists.
//
// The text that a view renders of blocks from elsewhere, in a text area held to the
// screen, takes from its load's budget and from the view's bound while it is shown
// (engine/savedata/foreign/foreignpagesizes.h, foreignpagecharge.h); the game's own is
// not weighed. Rendering gives way to a request to end the program.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <boost/geometry/geometries/box.hpp>

#include "classes/layer/cdisplayobject.h"
#include "classes/serialize/iserializable.h"
#include "classes/text/cfontproperty.h"
#include "classes/text/cfontstack.h"
#include "classes/text/ctextlayer.h"
#include "engine/cscriptblock.h"
#include "engine/savedata/foreign/foreignpagecharge.h"

namespace velmora {

class CLinkableTextLayer;
class CVelmora;

class CBackLog : public CDisplayObject, public ISerializable {
 public:
  using Box = boost::geometry::model::box<IDisplayObject::Point>;
  using PropertyStack = std::vector<CFontProperty>;
  using Blocks = std::vector<CScriptBlock>;
  using PageBlocks = std::deque<Blocks>;
  using PageProperties = std::deque<PropertyStack>;
  using TweenInfos = CTextLayer::TweenInfos;
  class CPage;
  using Pages = std::deque<CPage>;

  static constexpr size_t kMaxPages = 101;

  // The template of the scroll view's pages is a copy of the stage's current message
  // layer as it is now. Without an owner the backlog only holds pages read from a save,
  // for an owner's backlog to take (TakeSaved).
  explicit CBackLog(CVelmora* owner);
  ~CBackLog() override;
  CBackLog(const CBackLog&) = delete;
  CBackLog& operator=(const CBackLog&) = delete;

  // Keeps one page: the blocks (only when one of them prints) with the size of the
  // text `layer` shows now, and, with `includeFonts`, the font tags and as much of
  // `properties` (the layer's stack at the page's start, top last) as the page's
  // unmatched closing font tags reach back. A non-empty annotation is written into
  // every print block of the page.
  void Record(CTextLayer& layer, const CFontStack& properties, const Blocks& blocks, bool includeFonts,
              const std::string& annotation);
  // Forgets every page; a view showing one shows nothing from then on.
  void Clear();

  // The page view. Open shows the newest page in `layer`; true (nothing opened) when
  // the layer is null or no page is kept.
  bool Open(const std::shared_ptr<CLinkableTextLayer>& layer);
  // One page older (previous, tested first) or newer; true when no page view is open
  // or `next` is asked on the newest page (the caller then leaves the backlog).
  bool TurnPage(bool previous, bool next);
  // Ends the page view, or lets the scroll view's pages go.
  void Close();

  // Readies the scroll view, laid out at the next update; true when no page is kept.
  bool PrepareScroll();

  // Writes one page into `layer` (nothing when it is null). In the scroll view every
  // property starts at the top of the text area. What the page's blocks from elsewhere
  // hold of their budgets while the layer shows them comes back (null for a page of the
  // game's own): the caller keeps it for as long as the layer shows the page.
  [[nodiscard]] std::shared_ptr<CForeignPageCharge> RenderPage(
      const std::shared_ptr<CLinkableTextLayer>& layer, const PropertyStack& properties, const Blocks& blocks,
      bool scrollView);
  // The link of a recorded voice: plays it again as the engine's own replayed block
  // (CVelmora::ReplayTag) and keeps the links of the page usable.
  void PlayVoice(const CScriptBlock& voice, const std::weak_ptr<CLinkableTextLayer>& layer);

  const Pages& GetPages() const { return pages_; }
  // For the load, which holds the boxes and text areas of a save from elsewhere's pages
  // (foreignpagesizes.h).
  Pages& GetPages() { return pages_; }
  PageProperties& GetPageProperties() { return pageProperties_; }
  // Oldest page first; the var tag's listings read them.
  const PageBlocks& GetPageBlocks() const { return pageBlocks_; }
  // For the load's filter, which drops from a save's pages what the save may not bring.
  PageBlocks& GetPageBlocks() { return pageBlocks_; }
  const PageProperties& GetPageProperties() const { return pageProperties_; }
  // The page shown (page view) or the first and last page rendered (scroll view); -1
  // when none.
  int32_t GetFirstPage() const { return firstPage_; }
  int32_t GetLastPage() const { return lastPage_; }
  // The lowest y the scroll view may take: the screen's height less the content's; 0
  // or more when everything fits.
  int32_t GetScrollMinimum() const { return scrollMinimum_; }
  void SetMarginTop(int32_t margin) { marginTop_ = margin; }
  void SetMarginMiddle(int32_t margin) { marginMiddle_ = margin; }
  void SetMarginBottom(int32_t margin) { marginBottom_ = margin; }
  // down-in (false, false), down-out (false, true), up-in (true, false), up-out
  // (true, true).
  TweenInfos& GetTweenList(bool up, bool out);
  const std::shared_ptr<CLinkableTextLayer>& GetDisplayLayer() const { return displayLayer_; }
  // What the pages from elsewhere that the views show hold now, and the bound of it
  // (ForeignTextInView::kViewBound unless set).
  int64_t GetForeignTextHeld() const { return foreignText_->held; }
  int64_t GetForeignTextBound() const { return foreignText_->bound; }
  void SetForeignTextBound(int64_t bytes) { foreignText_->bound = bytes; }

  // Kept within scroll minimum .. 0 while the content is taller than the screen;
  // unchanged otherwise.
  void SetY(int32_t y) override;

  // Field ids: 7 pages, 1 property stacks, 2 blocks, 3 to 6 the tween lists down-in,
  // down-out, up-in and up-out.
  void Save(CSerializer& into) const override;
  // The three page lists are cut to the length they share, and boxes that are no
  // finite box become empty. A list of more than kMaxPages pages is not read and
  // leaves the archive damaged.
  void Load(CSerializer& from) override;
  // Takes the pages and tween lists that `loaded` read from a save, leaving it without
  // pages; this backlog keeps its own template and margins.
  void TakeSaved(CBackLog& loaded);

 protected:
  // The scroll view's layout, trimmed and grown to the pages that meet the screen.
  void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty) override;
  void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty) override;

 private:
  bool IsPage(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < pages_.size(); }
  // Places every page below the previous one; the height of the whole content.
  int64_t LayOutPages();
  void RenderScrollPage(int32_t index);
  void ReleaseScrollPage(int32_t index);
  void ReleaseScrollPages();
  void ShowPage(int32_t index, const TweenInfos& comingIn);
  // A request to end the program arrived: the rendering of pages stops where it is.
  bool StopRequested() const;

  CVelmora* owner_;
  std::shared_ptr<CLinkableTextLayer> template_;
  Pages pages_;
  PageProperties pageProperties_;
  PageBlocks pageBlocks_;
  int32_t marginTop_ = 0;
  int32_t marginMiddle_ = 0;
  int32_t marginBottom_ = 0;
  int32_t firstPage_ = -1;
  int32_t lastPage_ = -1;
  int32_t scrollMinimum_ = 0;
  std::shared_ptr<CLinkableTextLayer> displayLayer_;
  // Page view: what the page shown holds of the budgets of blocks from elsewhere.
  std::shared_ptr<CForeignPageCharge> displayCharge_;
  std::shared_ptr<ForeignTextInView> foreignText_ = std::make_shared<ForeignTextInView>();
  TweenInfos downIn_;
  TweenInfos downOut_;
  TweenInfos upIn_;
  TweenInfos upOut_;
};

// One kept page.
class CBackLog::CPage : public ISerializable {
 public:
  CPage() = default;
  CPage(const Box& box, const std::string& annotation);
  CPage(const CPage&) = default;
  CPage& operator=(const CPage&) = default;
  ~CPage() override = default;

  // max y - min y + 1 of the box, truncated; a box that is no finite box, or one
  // taller than kMaxHeight, counts as that much and never more.
  int32_t GetHeight() const;
  // Scroll view: the page leaves the view, giving back what it held.
  void Release() {
    renderedLayer.reset();
    renderedCharge.reset();
  }

  // Ids 0 to 3 the box's min x, min y, max x, max y, 4 the annotation.
  void Save(CSerializer& into) const override;
  void Load(CSerializer& from) override;

  static constexpr int32_t kMaxHeight = 1 << 20;

  // The page's text, its minimum corner at (0, 0).
  Box box;
  // Scroll view: the box moved down to the page's place.
  Box placedBox;
  std::string annotation;
  // Scroll view: the copy of the template that shows the page while it is in view,
  // and what its blocks from elsewhere hold of their budgets while it does.
  std::shared_ptr<CLinkableTextLayer> renderedLayer;
  std::shared_ptr<CForeignPageCharge> renderedCharge;
  // Scroll view: the page's y inside the backlog.
  int32_t offset = 0;
};

}  // namespace velmora
