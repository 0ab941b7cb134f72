// The backlog's pages: recording, the page view and the save format.
#include "engine/backlog/cbacklog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "classes/serialize/cserializer.h"
#include "classes/text/clinkabletextlayer.h"
#include "engine/cvelmora.h"

namespace velmora {
namespace {

bool IsFontTag(const std::string& command) {
  return command == "font" || command == "/font" || command == "fontinit";
}

// The closing font tags of a page that close fonts opened on earlier pages.
size_t CountUnmatchedFontEnds(const CBackLog::Blocks& blocks) {
  size_t depth = 0;
  size_t unmatched = 0;
  for (const CScriptBlock& block : blocks) {
    if (block.command == "font") {
      ++depth;
    } else if (block.command == "/font") {
      if (depth > 0) {
        --depth;
      } else {
        ++unmatched;
      }
    }
  }
  return unmatched;
}

// The bounding box of the text the layer shows, moved to (0, 0). A layer without any
// outline gives the empty box at (0, 0) rather than the inverted box of nothing.
CBackLog::Box TextBox(CTextLayer& layer) {
  using Point = IDisplayObject::Point;
  IDisplayObject::PolygonList polygons;
  layer.GetPolygons(CMatrix2D(), polygons, true);
  if (polygons.empty()) return CBackLog::Box(Point(0.0f, 0.0f), Point(0.0f, 0.0f));
  // Outlines without points leave the inverted box of nothing, which is no finite box.
  float minX = std::numeric_limits<float>::max(), minY = std::numeric_limits<float>::max();
  float maxX = std::numeric_limits<float>::lowest(), maxY = std::numeric_limits<float>::lowest();
  for (const IDisplayObject::Polygon& polygon : polygons) {
    for (const Point& point : polygon.outer()) {
      if (point.x() < minX) minX = point.x();
      if (point.x() > maxX) maxX = point.x();
      if (point.y() < minY) minY = point.y();
      if (point.y() > maxY) maxY = point.y();
    }
  }
  return CBackLog::Box(Point(0.0f, 0.0f), Point(maxX - minX, maxY - minY));
}

bool IsFiniteBox(const CBackLog::Box& box) {
  const float values[] = {box.min_corner().x(), box.min_corner().y(), box.max_corner().x(),
                          box.max_corner().y()};
  for (const float value : values)
    if (!std::isfinite(value)) return false;
  return box.min_corner().x() <= box.max_corner().x() && box.min_corner().y() <= box.max_corner().y();
}

}  // namespace

CBackLog::CPage::CPage(const Box& box, const std::string& annotation)
    : box(box), placedBox(box), annotation(annotation) {}

int32_t CBackLog::CPage::GetHeight() const {
  if (!IsFiniteBox(box)) return 0;
  const double height = static_cast<double>(box.max_corner().y()) - box.min_corner().y() + 1.0;
  return static_cast<int32_t>(std::min(height, static_cast<double>(kMaxHeight)));
}

void CBackLog::CPage::Save(CSerializer& into) const {
  into.Write(box.min_corner().x(), 0);
  into.Write(box.min_corner().y(), 1);
  into.Write(box.max_corner().x(), 2);
  into.Write(box.max_corner().y(), 3);
  into.Write(annotation, 4);
}

void CBackLog::CPage::Load(CSerializer& from) {
  float minX = box.min_corner().x();
  float minY = box.min_corner().y();
  float maxX = box.max_corner().x();
  float maxY = box.max_corner().y();
  from.Read(minX, 0);
  from.Read(minY, 1);
  from.Read(maxX, 2);
  from.Read(maxY, 3);
  from.Read(annotation, 4);
  box.min_corner() = IDisplayObject::Point(minX, minY);
  box.max_corner() = IDisplayObject::Point(maxX, maxY);
  if (!IsFiniteBox(box)) {
    box.min_corner() = IDisplayObject::Point(0.0f, 0.0f);
    box.max_corner() = IDisplayObject::Point(0.0f, 0.0f);
  }
  placedBox = box;
}

CBackLog::CBackLog(CVelmora* owner) : owner_(owner) {
  if (!owner) return;
  if (const std::shared_ptr<CTextLayer>& current = owner->stage->currentMessageLayer)
    template_ = std::dynamic_pointer_cast<CLinkableTextLayer>(current->Clone(true));
}

CBackLog::~CBackLog() = default;

void CBackLog::Record(CTextLayer& layer, const CFontStack& properties, const Blocks& blocks,
                      bool includeFonts, const std::string& annotation) {
  const bool prints = std::any_of(blocks.begin(), blocks.end(),
                                  [](const CScriptBlock& block) { return block.command == "print"; });
  if (!prints) return;
  // A scroll view laid out over the old list would stand on stale places: it is laid
  // out again at its next update.
  const bool scrolling = !displayLayer_ && firstPage_ >= 0;
  if (scrolling) {
    ReleaseScrollPages();
    firstPage_ = -1;
    lastPage_ = -1;
  }
  if (pages_.size() >= kMaxPages) {
    pages_.pop_front();
    pageProperties_.pop_front();
    pageBlocks_.pop_front();
    // The page view keeps showing the same page.
    if (displayLayer_ && firstPage_ > 0) --firstPage_;
  }
  pages_.emplace_back(TextBox(layer), annotation);
  pageProperties_.emplace_back();
  Blocks& kept = pageBlocks_.emplace_back();

  if (includeFonts) {
    kept = blocks;
    // Only as deep as the page reaches back: the rest of the stack is not walked.
    if (!properties.empty()) pageProperties_.back() = properties.Top(CountUnmatchedFontEnds(blocks) + 1);
  } else {
    for (const CScriptBlock& block : blocks)
      if (!IsFontTag(block.command)) kept.push_back(block);
  }
  if (!annotation.empty()) {
    for (CScriptBlock& block : kept)
      if (block.command == "print") block.params["annotation"] = annotation;
  }
}

void CBackLog::Clear() {
  ReleaseScrollPages();
  pages_.clear();
  pageProperties_.clear();
  pageBlocks_.clear();
  // Indices into the old lists mean nothing now.
  firstPage_ = -1;
  lastPage_ = -1;
}

CBackLog::TweenInfos& CBackLog::GetTweenList(bool up, bool out) {
  if (up) return out ? upOut_ : upIn_;
  return out ? downOut_ : downIn_;
}

bool CBackLog::Open(const std::shared_ptr<CLinkableTextLayer>& layer) {
  if (!layer || pages_.empty()) return true;
  ReleaseScrollPages();
  displayLayer_ = layer;
  ShowPage(static_cast<int32_t>(pages_.size()) - 1, downIn_);
  return false;
}

bool CBackLog::TurnPage(bool previous, bool next) {
  if (!displayLayer_ || !IsPage(firstPage_)) return true;
  if (previous) {
    if (firstPage_ == 0) return false;
    displayLayer_->Clear(downOut_);
    ShowPage(firstPage_ - 1, downIn_);
  } else if (next) {
    if (static_cast<size_t>(firstPage_) + 1 >= pages_.size()) return true;
    displayLayer_->Clear(upOut_);
    ShowPage(firstPage_ + 1, upIn_);
  }
  return false;
}

void CBackLog::ShowPage(int32_t index, const TweenInfos& comingIn) {
  firstPage_ = index;
  // The page that leaves holds its share until the next one is written: its text stays
  // while it leaves.
  displayCharge_ = RenderPage(displayLayer_, pageProperties_[index], pageBlocks_[index], false);
  displayLayer_->StartCharTweens(comingIn, true);
}

void CBackLog::Close() {
  if (displayLayer_) {
    displayLayer_->Clear(upOut_);
    displayLayer_.reset();
    displayCharge_.reset();
    firstPage_ = -1;
    return;
  }
  ReleaseScrollPages();
  firstPage_ = -1;
  lastPage_ = -1;
  scrollMinimum_ = 0;
}

void CBackLog::Save(CSerializer& into) const {
  into.Write(pages_, 7);
  into.Write(pageProperties_, 1);
  into.Write(pageBlocks_, 2);
  into.Write(downIn_, 3);
  into.Write(downOut_, 4);
  into.Write(upIn_, 5);
  into.Write(upOut_, 6);
}

void CBackLog::Load(CSerializer& from) {
  ReleaseScrollPages();
  // No backlog ever kept more pages: a list that claims more is not read at all.
  from.ReadAtMost(pages_, 7, kMaxPages);
  from.ReadAtMost(pageProperties_, 1, kMaxPages);
  from.ReadAtMost(pageBlocks_, 2, kMaxPages);
  from.Read(downIn_, 3);
  from.Read(downOut_, 4);
  from.Read(upIn_, 5);
  from.Read(upOut_, 6);
  // The three lists are one list of pages: a damaged archive must not pair a page with
  // another page's blocks or leave an index without a partner.
  size_t count = std::min({pages_.size(), pageProperties_.size(), pageBlocks_.size()});
  pages_.resize(count);
  pageProperties_.resize(count);
  pageBlocks_.resize(count);
  firstPage_ = -1;
  lastPage_ = -1;
  scrollMinimum_ = 0;
}

void CBackLog::TakeSaved(CBackLog& loaded) {
  ReleaseScrollPages();
  pages_ = std::move(loaded.pages_);
  pageProperties_ = std::move(loaded.pageProperties_);
  pageBlocks_ = std::move(loaded.pageBlocks_);
  downIn_ = std::move(loaded.downIn_);
  downOut_ = std::move(loaded.downOut_);
  upIn_ = std::move(loaded.upIn_);
  upOut_ = std::move(loaded.upOut_);
  loaded.pages_.clear();
  loaded.pageProperties_.clear();
  loaded.pageBlocks_.clear();
  firstPage_ = -1;
  lastPage_ = -1;
  scrollMinimum_ = 0;
}

}  // namespace velmora
