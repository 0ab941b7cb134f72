/*
 * An image layer: it draws a surface through the display-object machinery and turns the shared
 * input into events. On each update pass OnUpdate tests whether the pointer is over a pixel opaque
 * enough, using the inverse world matrix that UpdateMatrix keeps. It fires click, roll-over,
 * roll-out and drag events through Fire, and a drag follows the pointer from the points StartDrag
 * stored. A new surface drops the mask and the prepared data, and a mask is taken only when it
 * matches the surface.
 */
#include "classes/layer/clayer.h"

#include <utility>

#include "classes/base/int32convert.h"
#include "classes/graphics/igraphicrenderer.h"
#include "classes/graphics/isurface.h"
#include "classes/gui/win32/cinput.h"

namespace velmora {

CLayer::CLayer(std::shared_ptr<IGraphicRenderer> renderer)
    : renderer_(std::move(renderer)), input_(CInput::GetInstance()) {}

CLayer::~CLayer() = default;

ILayer::Handler CLayer::GetEventHandler(int32_t type) const {
  // An unknown type gives an empty handler.
  return IsKnownEvent(type) ? handlers_[type] : Handler();
}

bool CLayer::IsEventEnabled(int32_t type) const {
  return IsKnownEvent(type) && enabled_[type];
}

void CLayer::SetSurface(std::shared_ptr<ISurface> surface) {
  RaiseDirty(DIRTY_IMAGE | DIRTY_COLOR_KEY);
  surface_ = std::move(surface);
  // The mask and the prepared data are dropped, so nothing of the old picture stays paired with
  // the new one.
  mask_.reset();
  prepared_.reset();
}

void CLayer::SetMask(std::shared_ptr<ISurface> mask) {
  if (mask) {
    // A mask must be an A8 surface of the same size as a non-A8 surface; otherwise the call
    // changes nothing. A null mask always clears it.
    const bool fits = surface_ && surface_->GetPixelBits() != ISurface::PIXEL_A8 &&
                      mask->GetPixelBits() == ISurface::PIXEL_A8 &&
                      mask->GetWidth() == surface_->GetWidth() && mask->GetHeight() == surface_->GetHeight();
    if (!fits) return;
  }
  RaiseDirty(DIRTY_IMAGE);
  mask_ = std::move(mask);
}

void CLayer::SetColorKey(int32_t key) {
  if (key == colorKey_) return;
  colorKey_ = key;
  RaiseDirty(DIRTY_COLOR_KEY);
}

void CLayer::SetEventHandler(int32_t type, Handler handler) {
  if (!IsKnownEvent(type)) return;
  if (type == EVENT_ROLLOUT && IsVisible() && !draggable_) {
    bool anyHandler = false;
    for (const Handler& h : handlers_) anyHandler = anyHandler || static_cast<bool>(h);
    // A first handler arriving while the pointer is already over the layer must not
    // report a roll-out of a roll-over it never saw.
    if (!anyHandler) wasOver_ = IsMouseOver();
  }
  handlers_[type] = std::move(handler);
}

void CLayer::SetEventEnabled(int32_t type, bool enabled) {
  if (IsKnownEvent(type)) enabled_[type] = enabled;
}

void CLayer::StartDrag() {
  if (!draggable_) return;
  Fire(EVENT_DRAGIN);
  CInput* input = Input();
  // Without input the drag starts from 0,0.
  dragStartMouse_ = input ? input->GetMousePoint() : CPoint(0, 0);
  dragStartPos_ = CPoint(GetX(), GetY());
}

int32_t CLayer::GetWidth() const {
  if (!surface_) return 0;
  // A clip width of 0 means the picture's whole width.
  return GetClip().GetWidth() != 0 ? GetClip().GetWidth() : surface_->GetWidth();
}

int32_t CLayer::GetHeight() const {
  if (!surface_) return 0;
  return GetClip().GetHeight() != 0 ? GetClip().GetHeight() : surface_->GetHeight();
}

int32_t CLayer::GetRight() const {
  // The last pixel column: x 10 with width 20 gives 29. The sum is taken in 64 bits.
  return surface_ ? static_cast<int32_t>(static_cast<int64_t>(GetX()) + GetWidth() - 1) : 0;
}

int32_t CLayer::GetBottom() const {
  return surface_ ? static_cast<int32_t>(static_cast<int64_t>(GetY()) + GetHeight() - 1) : 0;
}

std::shared_ptr<IDisplayObject> CLayer::Clone(bool copy) const {
  return copy ? std::shared_ptr<CLayer>(new CLayer(*this)) : std::make_shared<CLayer>(renderer_);
}

void CLayer::SetVisible(bool visible) {
  // Becoming visible with a roll-out handler takes the current pointer state, so a pointer already
  // over the layer fires no roll-over.
  if (handlers_[EVENT_ROLLOUT] && !IsVisible() && visible) wasOver_ = IsMouseOver();
  CDisplayObject::SetVisible(visible);
}

bool CLayer::IsMouseOver() {
  CInput* input = Input();
  if (!surface_ || !input) return false;
  const CPoint client = input->GetClientMousePoint();
  float x = 0.0f;
  float y = 0.0f;
  // The centre of the pointer's pixel is mapped into the layer's own coordinates.
  inverseWorld_.Transform(static_cast<float>(client.GetX()) + 0.5f, static_cast<float>(client.GetY()) + 0.5f,
                          x, y);
  int64_t ix = FloorToInt32(x);
  int64_t iy = FloorToInt32(y);
  if (ix < 0 || ix >= GetWidth() || iy < 0 || iy >= GetHeight()) return false;
  // Layer coordinates start at the clip's corner in the picture.
  ix += GetClip().GetX();
  iy += GetClip().GetY();
  // A clip may reach beyond the picture: what lies there is transparent.
  if (ix < 0 || ix >= surface_->GetWidth() || iy < 0 || iy >= surface_->GetHeight())
    return clickThreshold_ <= 0;
  surface_->Lock();
  const uint32_t pixel =
      static_cast<uint32_t>(surface_->GetPixel(CPoint(static_cast<int32_t>(ix), static_cast<int32_t>(iy))));
  surface_->Unlock();
  // The top byte of the pixel is compared: with a threshold of 128, pixels whose top byte is 128
  // or more are hits.
  return static_cast<int32_t>(pixel >> 24) >= clickThreshold_;
}

void CLayer::UpdateMatrix() {
  CDisplayObject::UpdateMatrix();
  // Rebuilt with every world matrix, so hit tests map the pointer through the current transform.
  inverseWorld_ = CMatrix2D(GetWorld(), true);
  matrixChanged_ = true;
}

void CLayer::OnUpdate(const CMatrix2D&, float, int32_t) {
  // A layer that is not draggable and has no active pointer event skips the hit test.
  if (!draggable_ && !IsActive(EVENT_CLICK) && !IsActive(EVENT_ROLLOVER) && !IsActive(EVENT_ROLLOUT)) return;
  CInput* input = Input();
  const bool over = IsMouseOver();
  // A draggable layer never fires a click.
  if (over && !draggable_ && input && input->IsDecide(CInput::kLeftButton)) Fire(EVENT_CLICK);
  if (over && !wasOver_) Fire(EVENT_ROLLOVER);
  if (!over && wasOver_) Fire(EVENT_ROLLOUT);
  if (draggable_) {
    // A start point of -1,-1 means no drag is in progress.
    if (dragStartMouse_.GetX() != -1 || dragStartMouse_.GetY() != -1) {
      FollowDrag();
    } else if (over && input && input->IsDownEdge(CInput::kLeftButton)) {
      StartDrag();
    }
  }
  wasOver_ = over;
}

void CLayer::FollowDrag() {
  CInput* input = Input();
  if (!input) return;
  const CPoint mouse = input->GetMousePoint();
  const int64_t nx = static_cast<int64_t>(dragStartPos_.GetX()) + mouse.GetX() - dragStartMouse_.GetX();
  const int64_t ny = static_cast<int64_t>(dragStartPos_.GetY()) + mouse.GetY() - dragStartMouse_.GetY();
  SetX(TruncToInt32(static_cast<double>(nx)));
  SetY(TruncToInt32(static_cast<double>(ny)));
  // Releasing the button ends the drag with a drag-out and clears the start point.
  if (!input->IsDown(CInput::kLeftButton)) {
    Fire(EVENT_DRAGOUT);
    dragStartMouse_ = CPoint(-1, -1);
  } else {
    Fire(EVENT_DRAG);
  }
}

CInput* CLayer::Input() {
  // A layer made before the window's input existed finds it later.
  if (!input_) input_ = CInput::GetInstance();
  return input_;
}

void CLayer::Fire(EVENT_TYPE type) {
  if (!IsActive(type)) return;
  // A copy is called, so a handler that replaces or clears its own entry stays alive until it
  // returns.
  Handler handler = handlers_[type];
  handler();
}

}  // namespace velmora
