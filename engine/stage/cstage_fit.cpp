// The screen fit: the game picture scaled into the window with its aspect ratio kept,
// and the side bars in the bands it leaves.
#include <cmath>

#include "classes/graphics/screenchanges.h"
#include "classes/gui/win32/cinput.h"
#include "engine/stage/cstage.h"
#include "engine/stage/transitionpictures.h"

namespace velmora {
namespace {

void TellInput(float scale, float offsetX, float offsetY) {
  CInput* input = CInput::GetInstance();
  if (!input) return;
  input->SetMouseScale(scale);
  input->SetMouseOffset(offsetX, offsetY);
}

void ShowBars(const std::shared_ptr<ILayer>& bar1, const std::shared_ptr<ILayer>& bar2, bool visible) {
  if (bar1) bar1->SetVisible(visible);
  if (bar2) bar2->SetVisible(visible);
}

}  // namespace

void CStage::FitScreen() {
  // The side bars' picture is made again, and the window's size may have changed.
  MarkScreenChanged();
  const int32_t rw = GetRenderer()->GetWidth(), rh = GetRenderer()->GetHeight();
  screenMatrix = CMatrix2D();
  fitScale = 1.0f;
  fitOffsetX = fitOffsetY = 0.0f;
  // A renderer or game without pixels has nothing to fit: show the game unscaled.
  if (rw <= 0 || rh <= 0 || gameWidth <= 0 || gameHeight <= 0) {
    ShowBars(sideBar1, sideBar2, false);
    TellInput(1.0f, 0.0f, 0.0f);
    return;
  }
  const float fx = static_cast<float>(rw) / static_cast<float>(gameWidth);
  const float fy = static_cast<float>(rh) / static_cast<float>(gameHeight);
  if (fx == 1.0f && fy == 1.0f) {
    ShowBars(sideBar1, sideBar2, false);
    TellInput(1.0f, 0.0f, 0.0f);
    return;
  }
  float scale, mouseScale;
  int32_t barWidth = 0, barHeight = 0;
  if ((!sideCut && fx < fy) || (sideCut && fx > fy)) {
    // Bands above and below.
    scale = fx;
    fitOffsetY = (static_cast<float>(rh) - static_cast<float>(gameHeight) * fx) / 2.0f;
    screenMatrix.Translate(0.0f, fitOffsetY);
    barWidth = rw;
    barHeight = static_cast<int32_t>(std::floor(fitOffsetY + 0.5f));
    mouseScale = static_cast<float>(gameWidth) / static_cast<float>(rw);
  } else if ((!sideCut && fy < fx) || (sideCut && fy > fx)) {
    // Bands left and right.
    scale = fy;
    fitOffsetX = (static_cast<float>(rw) - static_cast<float>(gameWidth) * fy) / 2.0f;
    screenMatrix.Translate(fitOffsetX, 0.0f);
    barWidth = static_cast<int32_t>(std::floor(fitOffsetX + 0.5f));
    barHeight = rh;
    mouseScale = static_cast<float>(gameHeight) / static_cast<float>(rh);
  } else {
    scale = fy;
    mouseScale = static_cast<float>(gameHeight) / static_cast<float>(rh);
  }
  fitScale = scale;
  screenMatrix.Scale(scale, scale);

  const bool bars = !sideCut && fx != fy && barWidth > 0 && barHeight > 0 && sideBarSurface &&
                    !sideBarSurface->Init(barWidth, barHeight, ISurface::PIXEL_X8R8G8B8, 0);
  if (bars) {
    sideBarSurface->Lock();
    sideBarSurface->Clear();
    sideBarSurface->Unlock();
    if (sidePicture) TileSurface(sideBarSurface.get(), sidePicture.get());
    // Both bars take the new picture.
    sideBar1->SetSurface(sideBarSurface);
    sideBar2->SetSurface(sideBarSurface);
    sideBar1->SetX(0);
    sideBar1->SetY(0);
    if (fitOffsetY > 0.0f) {
      sideBar2->SetX(0);
      sideBar2->SetY(rh - barHeight);
    } else {
      sideBar2->SetX(rw - barWidth);
      sideBar2->SetY(0);
    }
  }
  ShowBars(sideBar1, sideBar2, bars);
  TellInput(mouseScale, fitOffsetX, fitOffsetY);
}

}  // namespace velmora
