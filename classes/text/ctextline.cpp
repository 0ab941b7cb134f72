/*
 * Implements the line of a text page. A line keeps a running width and its tallest block's height
 * as blocks are added or popped. Align places the blocks across the text area and stands them on
 * the line's bottom. ApplyAnchors reads the layout positions that Align wrote to set each block's
 * anchor and then lays out the characters. Update, draw, outlines and tween starts pass from the
 * line to its blocks in order, and the click-wait mark comes after them.
 */
#include "classes/text/ctextline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

// Blocks and the mark are cloned, so the copy shares no display object with this line.
CTextLine::CTextLine(const CTextLine& other)
    : IDisplayObject(other), CDisplayObject(other), width_(other.width_), height_(other.height_) {
  blocks_.reserve(other.blocks_.size());
  for (const auto& block : other.blocks_)
    blocks_.push_back(std::dynamic_pointer_cast<CTextBlock>(block->Clone(true)));
  if (other.mark_) mark_ = other.mark_->Clone(true);
}

std::shared_ptr<IDisplayObject> CTextLine::Clone(bool copy) const {
  // Without copy the result is an empty line with none of these blocks.
  return std::shared_ptr<IDisplayObject>(copy ? new CTextLine(*this) : new CTextLine());
}

void CTextLine::GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) {
  CMatrix2D m(parent);
  if (!skipOwnTransform) ApplyTransform(m);
  for (const auto& block : blocks_) block->GetPolygons(m, list, false);
}

void CTextLine::ApplyAnchors(const CTextLayer::CProperty& property) {
  // The line turns (vertical writing) about the text area's top-left corner.
  SetAnchorX(property.left - GetX());
  SetAnchorY(property.top - GetY());
  for (const auto& block : blocks_) {
    block->SetAnchorX(property.entireanchorx - block->GetLayoutX());
    // The anchor is measured from the block's own corner. For example, with top 100, line y 140,
    // block layout y 10 and entire anchor y 50, the anchor is 50+100-140-10 = 0.
    block->SetAnchorY(property.entireanchory + property.top - GetY() - block->GetLayoutY());
    block->ApplyToChars();
  }
}

void CTextLine::StartCharTweens(int32_t first, const CTextLayer::CTweenInfo& info,
                                std::deque<int32_t>& orders, std::deque<float>& rubyOrders,
                                std::unordered_set<int32_t>& ids) {
  for (const auto& block : blocks_) {
    // A block without characters reports index 0, so it is skipped whenever first is above 0.
    if (block->GetFirstCharIndex() >= first) block->StartCharTweens(info, orders, rubyOrders, ids);
  }
}

void CTextLine::AddBlock(BlockPtr block) {
  width_ += block->GetWidth();
  height_ = std::max(height_, block->GetHeight());
  blocks_.push_back(std::move(block));
}

CTextLine::BlockPtr CTextLine::PopBlock() {
  if (blocks_.empty()) return nullptr;
  BlockPtr block = std::move(blocks_.back());
  blocks_.pop_back();
  width_ -= block->GetWidth();
  // The popped block may have been the tallest, so the height is rebuilt from the blocks that
  // remain.
  height_ = 0;
  for (const auto& b : blocks_) height_ = std::max(height_, b->GetHeight());
  return block;
}

void CTextLine::Align(const CTextLayer::CProperty& property) {
  int32_t mode = property.align;
  // The gap divides by the block count minus one, so fewer than two blocks align left.
  if (mode == CTextProperty::ALIGN_EQUALIZE && blocks_.size() < 2) mode = CTextProperty::ALIGN_LEFT;
  const int32_t room = property.width - width_;
  if (mode == CTextProperty::ALIGN_EQUALIZE) {
    // For example, width 100 with three 20-pixel blocks gives room 40 and gap 20, so the blocks
    // sit at 0, 40 and 80. A line wider than the area gives a negative room and the blocks
    // overlap.
    const float gap = static_cast<float>(room) / static_cast<float>(blocks_.size() - 1);
    float position = 0.0f;
    for (const auto& block : blocks_) {
      block->SetLayoutPosition(static_cast<int32_t>(std::floor(position)), block->GetLayoutY());
      position = position + static_cast<float>(block->GetWidth()) + gap;
    }
  } else if (mode >= CTextProperty::ALIGN_LEFT && mode <= CTextProperty::ALIGN_RIGHT) {
    int32_t x = mode == CTextProperty::ALIGN_LEFT ? 0 : mode == CTextProperty::ALIGN_CENTER ? room / 2 : room;
    for (const auto& block : blocks_) {
      block->SetLayoutPosition(x, block->GetLayoutY());
      x += block->GetWidth();
    }
  }
  // An empty line still takes up a standard height on the page.
  if (height_ == 0) height_ = StandardBlockHeight(property);
  // Blocks stand on the line's bottom.
  for (const auto& block : blocks_)
    block->SetLayoutPosition(block->GetLayoutX(), height_ - block->GetHeight());
  if (property.vertical) SetRotate(90);
}

void CTextLine::SetGlyph(std::shared_ptr<IDisplayObject> mark) {
  mark_ = std::move(mark);
  if (!mark_) return;
  mark_->SetX(0);
  mark_->SetY(0);
}

void CTextLine::OnUpdate(const CMatrix2D& world, float alpha, int32_t) {
  for (const auto& block : blocks_) block->Update(world, alpha);
  if (mark_) mark_->Update(world, alpha);
}

void CTextLine::OnDraw(const CMatrix2D& world, float alpha, int32_t) {
  for (const auto& block : blocks_) block->Draw(world, alpha);
  if (mark_) mark_->Draw(world, alpha);
}

}  // namespace velmora
