// The backlog's scroll view: every page laid out below the previous one, and only the
// pages that meet the visible part of the screen rendered, each a copy of the template
// layer placed at the page's offset.
#include <algorithm>
#include <cmath>

#include <boost/geometry/algorithms/intersects.hpp>

#include "classes/base/int32convert.h"
#include "classes/text/clinkabletextlayer.h"
#include "engine/backlog/cbacklog.h"
#include "engine/cvelmora.h"

namespace velmora {
namespace {

using Polygon = IDisplayObject::Polygon;

CBackLog::Box MovedDown(const CBackLog::Box& box, float dy) {
  CBackLog::Box moved = box;
  moved.min_corner().y(box.min_corner().y() + dy);
  moved.max_corner().y(box.max_corner().y() + dy);
  return moved;
}

void MoveDown(Polygon& polygon, float dy) {
  for (IDisplayObject::Point& point : polygon.outer()) point.y(point.y() + dy);
}

// The screen in the backlog's own coordinates. False when the world matrix maps the
// plane onto a line or a point: it has no inverse, and nothing drawn through it can be
// seen.
bool VisibleRegion(const CMatrix2D& world, int32_t width, int32_t height, Polygon& region) {
  if (world.a * world.d - world.b * world.c == 0.0f) return false;
  const CMatrix2D inverse(world, true);
  for (const float value : {inverse.a, inverse.b, inverse.c, inverse.d, inverse.tx, inverse.ty})
    if (!std::isfinite(value)) return false;
  TransformRectToPolygon(region, CRect(0, 0, width, height, true), inverse);
  return true;
}

// How far the region reaches down, from its highest point to its lowest.
double RegionHeight(const Polygon& region) {
  const auto& points = region.outer();
  if (points.empty()) return 0.0;
  const auto [top, bottom] = std::minmax_element(
      points.begin(), points.end(),
      [](const IDisplayObject::Point& a, const IDisplayObject::Point& b) { return a.y() < b.y(); });
  return static_cast<double>(bottom->y()) - top->y();
}

}  // namespace

bool CBackLog::PrepareScroll() {
  if (pages_.empty()) return true;
  ReleaseScrollPages();
  firstPage_ = -1;
  lastPage_ = -1;
  scrollMinimum_ = 0;
  CDisplayObject::SetY(0);
  displayLayer_.reset();
  return false;
}

void CBackLog::SetY(int32_t y) {
  if (scrollMinimum_ >= 0) return;
  const int32_t current = GetY();
  if (y < current) {
    y = std::max(y, scrollMinimum_);
  } else {
    y = std::min(y, 0);
  }
  CDisplayObject::SetY(y);
}

void CBackLog::RenderScrollPage(int32_t index) {
  CPage& page = pages_[index];
  if (page.renderedLayer || !template_) return;
  page.renderedLayer = std::dynamic_pointer_cast<CLinkableTextLayer>(template_->Clone(true));
  page.renderedCharge = RenderPage(page.renderedLayer, pageProperties_[index], pageBlocks_[index], true);
  if (page.renderedLayer) page.renderedLayer->SetY(page.offset);
}

void CBackLog::ReleaseScrollPage(int32_t index) {
  if (IsPage(index)) pages_[index].Release();
}

void CBackLog::ReleaseScrollPages() {
  for (CPage& page : pages_) page.Release();
}

int64_t CBackLog::LayOutPages() {
  int64_t y = marginTop_;
  for (CPage& page : pages_) {
    page.offset = ClampToInt32(y);
    page.placedBox = MovedDown(page.box, static_cast<float>(page.offset));
    y += static_cast<int64_t>(page.GetHeight()) + marginMiddle_;
  }
  return y + marginBottom_;
}

void CBackLog::OnUpdate(const CMatrix2D& world, float alpha, int32_t) {
  if (displayLayer_) return;
  const std::shared_ptr<IGraphicRenderer> renderer = owner_->stage->GetRenderer();
  Polygon visible;
  if (!renderer || !VisibleRegion(world, renderer->GetWidth(), renderer->GetHeight(), visible)) return;
  const auto meets = [&](int32_t index) {
    return boost::geometry::intersects(pages_[index].placedBox, visible);
  };

  if (firstPage_ < 0 && lastPage_ < 0) {
    if (pages_.empty()) return;
    firstPage_ = lastPage_ = static_cast<int32_t>(pages_.size()) - 1;
    const int64_t contentHeight = LayOutPages();
    RenderScrollPage(lastPage_);
    const double screenHeight = RegionHeight(visible) + 1.0;
    scrollMinimum_ = TruncToInt32(screenHeight - static_cast<double>(contentHeight));
    // The end of the content meets the bottom of the screen; the screen, seen from
    // the backlog, moves down by as much as the backlog moved up.
    const int32_t before = GetY();
    SetY(scrollMinimum_);
    MoveDown(visible, static_cast<float>(before - GetY()));
  }
  if (!IsPage(firstPage_) || !IsPage(lastPage_)) {
    firstPage_ = lastPage_ = -1;
    return;
  }

  int32_t first = firstPage_;
  for (; first < lastPage_; ++first) {
    if (meets(first)) break;
    ReleaseScrollPage(first);
  }
  firstPage_ = first;
  int32_t last = lastPage_;
  for (; last > firstPage_; --last) {
    if (meets(last)) break;
    ReleaseScrollPage(last);
  }
  lastPage_ = last;

  if (firstPage_ == lastPage_ && !meets(firstPage_)) {
    for (int32_t index = 0; IsPage(index); ++index) {
      if (!meets(index)) continue;
      ReleaseScrollPage(firstPage_);
      firstPage_ = lastPage_ = index;
      RenderScrollPage(index);
      break;
    }
  }
  // A page joins the range once rendered: a request to end the program leaves the rest
  // for a later update.
  while (IsPage(firstPage_ - 1) && meets(firstPage_ - 1) && !StopRequested()) RenderScrollPage(--firstPage_);
  while (IsPage(lastPage_ + 1) && meets(lastPage_ + 1) && !StopRequested()) RenderScrollPage(++lastPage_);

  for (int32_t index = firstPage_; index <= lastPage_; ++index) {
    // A copy, so that a voice link clicked in this pass may change the list.
    if (std::shared_ptr<CLinkableTextLayer> layer = pages_[index].renderedLayer) layer->Update(world, alpha);
  }
}

void CBackLog::OnDraw(const CMatrix2D& world, float alpha, int32_t) {
  if (displayLayer_ || !IsPage(firstPage_) || !IsPage(lastPage_)) return;
  for (int32_t index = firstPage_; index <= lastPage_; ++index) {
    if (const std::shared_ptr<CLinkableTextLayer>& layer = pages_[index].renderedLayer)
      layer->Draw(world, alpha);
  }
}

}  // namespace velmora
