/*
 * Each Open closes the previous movie, then fits the new one into the window's client area and
 * starts it with the kept volume. Update advances the movie and, once it has finished, queues a
 * single completion event and posts kMovieEventMessage. OnMessage then drains the queue and closes
 * the movie. Without a window handle, or when PostWindowMessage returns true, Update calls
 * OnMessage at once.
 */
#include "classes/video/cdsvideo.h"

#include <string>

#include "classes/file/gamepaths.h"
#include "classes/gui/win32/cwindow.h"
#include "classes/sound/cdxsound.h"
#include "platform/window/window_system.h"

namespace velmora {

CDsVideo::CDsVideo(CWindow* window) : window_(window) {
  if (window_)
    window_->AddMessageHandler(
        this, [this](platform::WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam,
                     intptr_t& result) { return OnMessage(handle, message, wParam, lParam, result); });
}

CDsVideo::~CDsVideo() {
  Close();
  if (window_) window_->RemoveMessageHandler(this);
}

bool CDsVideo::Open(const char* file) {
  Close();
  const std::string name = file ? file : "";
  // An empty name is no file at all, not one that leads anywhere.
  if (!name.empty() && !IsGameFileName(name)) return true;
  movie_ = platform::Movie::Open(name);
  // A file that is no movie has ended already.
  if (!movie_) return false;
  // Both start at 1, so the ratio stays 1 if GetAspectRatio leaves them unchanged.
  int32_t x = 1, y = 1;
  movie_->GetAspectRatio(x, y);
  aspect_ = static_cast<float>(x) / static_cast<float>(y);
  FitWindow();
  movie_->SetVolume(CDxSound::AttenuationOf(volume_));
  movie_->Play();
  return false;
}

void CDsVideo::Close() {
  if (!movie_) return;
  movie_.reset();
  // Clearing the queue and the flag lets the next movie raise its own completion.
  events_.clear();
  completionRaised_ = false;
  aspect_ = 0.0f;
}

void CDsVideo::FitWindow() {
  if (!movie_ || !window_ || !window_->GetWindowHandle()) return;
  const platform::WindowRect client = platform::GetClientRect(window_->GetWindowHandle());
  const int32_t width = client.Width(), height = client.Height();
  if (width <= 0 || height <= 0) return;
  // Worked out in double precision, as the design's arithmetic is: a 16:9 movie in an
  // 800 x 600 area is 449 pixels high, not the 450 that single precision would round to.
  const double aspect = aspect_;
  int32_t left = 0, top = 0, shownWidth = width, shownHeight = height;
  // Example: 16:9 in 800 x 600 gives 1.78 >= 1.33, so the movie takes the full width and 449 rows.
  // Its top is (600 - 449) / 2 = 75.
  if (aspect >= static_cast<double>(width) / height) {
    shownHeight = static_cast<int32_t>(width / aspect);
    top = (height - shownHeight) / 2;
  } else {
    shownWidth = static_cast<int32_t>(height * aspect);
    left = (width - shownWidth) / 2;
  }
  rect_ = CRect(left, top, shownWidth, shownHeight, true);
  movie_->SetOutputSize(shownWidth, shownHeight);
}

bool CDsVideo::OnMessage(platform::WindowHandle, uint32_t message, uintptr_t, intptr_t, intptr_t&) {
  if (message != kMovieEventMessage) return true;
  while (movie_ && !events_.empty()) {
    const int32_t event = events_.front();
    events_.pop_front();
    // Close empties movie_ and events_, which ends the loop.
    if (event == kEventComplete) Close();
  }
  return false;
}

void CDsVideo::Update() {
  if (!movie_) return;
  movie_->Update();
  // completionRaised_ limits the event to one per open movie, even though IsFinished keeps
  // returning true on later frames.
  if (completionRaised_ || !movie_->IsFinished()) return;
  completionRaised_ = true;
  events_.push_back(kEventComplete);
  const platform::WindowHandle handle = window_ ? window_->GetWindowHandle() : nullptr;
  if (!handle || platform::PostWindowMessage(handle, kMovieEventMessage, 0, 0)) {
    intptr_t result = 0;
    OnMessage(handle, kMovieEventMessage, 0, 0, result);
  }
}

const platform::MovieFrame* CDsVideo::TakeNewFrame() {
  return movie_ ? movie_->TakeFrame() : nullptr;
}

const platform::MovieFrame* CDsVideo::GetFrame() const {
  return movie_ ? movie_->GetCurrentFrame() : nullptr;
}

void CDsVideo::SetVolume(int32_t volume) {
  // A repeated volume does not reach the movie again.
  if (volume == volume_) return;
  volume_ = volume;
  if (movie_) movie_->SetVolume(CDxSound::AttenuationOf(volume_));
}

}  // namespace velmora
