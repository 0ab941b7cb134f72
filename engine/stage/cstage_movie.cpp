// The frame of a movie that plays over the game: the picture the movie player shows,
// in the rectangle it fitted into the window, on black. The picture goes into a
// surface of the active back-end (a texture on the hardware renderer), drawn by a
// layer, so that both renderers show it their own way; it is copied only when the
// player shows another one.
#include <cstring>

#include "engine/stage/cstage.h"

namespace velmora {

void CStage::DrawMovie() {
  IGraphicRenderer& output = Output();
  output.RenderStart();
  output.Clear();
  if (const platform::MovieFrame* frame = video->TakeNewFrame()) ShowMovieFrame(*frame);
  const CRect& rect = video->GetRect();
  if (video->GetFrame() && movieLayer_ && movieLayer_->GetWidth() > 0 && movieLayer_->GetHeight() > 0 &&
      rect.GetWidth() > 0 && rect.GetHeight() > 0) {
    CMatrix2D place;
    place.Translate(static_cast<float>(rect.GetX()), static_cast<float>(rect.GetY()));
    place.Scale(static_cast<float>(rect.GetWidth()) / static_cast<float>(movieLayer_->GetWidth()),
                static_cast<float>(rect.GetHeight()) / static_cast<float>(movieLayer_->GetHeight()));
    movieLayer_->Draw(place, 255.0f);
  }
  output.RenderEnd();
  // What the game draws after the movie starts from black.
  clearFrames = 2;
}

void CStage::ShowMovieFrame(const platform::MovieFrame& frame) {
  if (!movieLayer_) movieLayer_ = layerFactory->Create();
  if (!moviePicture_) moviePicture_ = surfaceFactory->Create();
  if (!movieLayer_ || !moviePicture_) return;
  if ((moviePicture_->GetWidth() != frame.width || moviePicture_->GetHeight() != frame.height) &&
      moviePicture_->Init(frame.width, frame.height, ISurface::PIXEL_X8R8G8B8, 0)) {
    moviePicture_.reset();
    return;
  }
  moviePicture_->Lock();
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* row = moviePicture_->GetRow(y);
    if (!row) break;
    std::memcpy(row, frame.Row(y), static_cast<size_t>(frame.width) * 4);
  }
  moviePicture_->Unlock();
  // The layer's picture changed under it.
  movieLayer_->SetSurface(moviePicture_);
}

void CStage::ReleaseMoviePicture() {
  movieLayer_.reset();
  moviePicture_.reset();
}

}  // namespace velmora
