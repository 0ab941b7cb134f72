/*
 * Plays a movie file into a caller's surface. CCustomAllocatorPresenter owns the target and a lock
 * that guards it and the picture size. Its PresentImage copies each decoded frame into the target,
 * re-initialising the target when a frame's size changes. CVideoMixingRenderer keeps the path,
 * target and repeat flag so that OpenMovie can reopen the file. Its Update advances the movie,
 * passes on a frame and, at the end, records kEventComplete, posts the window message, then stops
 * or reopens and plays again.
 */
#include "classes/graphics/win32/cvideomixingrenderer.h"

#include <cstdio>
#include <cstring>

#include "platform/messagebox/message_box.h"
#include "platform/window/window_system.h"

namespace velmora {

CCustomAllocatorPresenter::CCustomAllocatorPresenter(std::shared_ptr<ISurface> target)
    : target_(std::move(target)) {}

HRESULT CCustomAllocatorPresenter::InitializeDevice(int32_t width, int32_t height) {
  CCriticalSection::CScopedLock hold(lock_, __FILE__, __LINE__, __func__);
  // An empty size is refused before the target is touched. Init answers true on failure.
  if (width <= 0 || height <= 0 || !target_) return kResultFail;
  if (target_->Init(width, height, ISurface::PIXEL_X8R8G8B8, 0)) return kResultFail;
  target_->Lock();
  // The new picture starts black until the first frame arrives.
  target_->Fill(0xFF000000u);
  target_->Unlock();
  width_ = width;
  height_ = height;
  return kResultOk;
}

HRESULT CCustomAllocatorPresenter::TerminateDevice() {
  CCriticalSection::CScopedLock hold(lock_, __FILE__, __LINE__, __func__);
  // Only the size is forgotten; the target keeps its pixels.
  width_ = height_ = 0;
  return kResultOk;
}

HRESULT CCustomAllocatorPresenter::StartPresenting() {
  CCriticalSection::CScopedLock hold(lock_, __FILE__, __LINE__, __func__);
  return target_ ? kResultOk : kResultFail;
}

HRESULT CCustomAllocatorPresenter::PresentImage(const platform::MovieFrame* frame) {
  CCriticalSection::CScopedLock hold(lock_, __FILE__, __LINE__, __func__);
  if (!frame) return kResultPointer;
  // A frame of another size re-initialises the target first, as when a 640x360 frame follows a
  // 640x480 one.
  if (frame->width != width_ || frame->height != height_) {
    const HRESULT made = InitializeDevice(frame->width, frame->height);
    if (made != kResultOk) return made;
  }
  target_->Lock();
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* row = target_->GetRow(y);
    // Each row copies width times 4 bytes, stopping at the first row the target does not give.
    if (!row) break;
    std::memcpy(row, frame->Row(y), static_cast<size_t>(width_) * 4);
  }
  target_->Unlock();
  return kResultOk;
}

int32_t CCustomAllocatorPresenter::GetVideoWidth() {
  CCriticalSection::CScopedLock hold(lock_, __FILE__, __LINE__, __func__);
  return width_;
}

int32_t CCustomAllocatorPresenter::GetVideoHeight() {
  CCriticalSection::CScopedLock hold(lock_, __FILE__, __LINE__, __func__);
  return height_;
}

CVideoMixingRenderer::CVideoMixingRenderer(platform::WindowHandle window, uint32_t message)
    : window_(window), message_(message) {}

CVideoMixingRenderer::~CVideoMixingRenderer() {
  Release();
}

HRESULT CVideoMixingRenderer::Fail(HRESULT result, const char* call) {
  char text[512];
  std::snprintf(text, sizeof(text), "FAILED(0x%08X) in %s", static_cast<uint32_t>(result), call);
  lastError_ = text;
  // Every failure also shows a message box with the text.
  platform::ShowMessageBox(nullptr, lastError_, "", platform::MB_OK);
  return result;
}

HRESULT CVideoMixingRenderer::Load(std::shared_ptr<ISurface> target, const std::string& path, bool repeat) {
  if (!target) return Fail(kResultPointer, "presenter(target)");
  // The presenter is remade only for a different target. The movie goes first because it was
  // opened with the old presenter.
  if (!presenter_ || presenter_->GetTarget() != target) {
    movie_.reset();
    presenter_ = std::make_unique<CCustomAllocatorPresenter>(target);
  }
  repeat_ = repeat;
  previousPath_ = path;
  previousTarget_ = std::move(target);
  // Set before opening and cleared on failure, so a failed load leaves Play refusing.
  loaded_ = true;
  running_ = false;
  const HRESULT opened = OpenMovie();
  if (opened != kResultOk) loaded_ = false;
  return opened;
}

HRESULT CVideoMixingRenderer::OpenMovie() {
  platform::MovieError error = platform::MovieError::kNone;
  movie_ = platform::Movie::Open(previousPath_, &error);
  if (!movie_)
    return Fail(error == platform::MovieError::kNotFound ? kResultFileNotFound : kResultInvalidFileFormat,
                "platform::Movie::Open(path)");
  // Pictures at their own size: the target takes it.
  movie_->SetOutputSize(0, 0);
  // A movie without video leaves the presenter uninitialised and the target's size unchanged.
  if (movie_->HasVideo()) {
    const HRESULT made = presenter_->InitializeDevice(movie_->GetWidth(), movie_->GetHeight());
    if (made != kResultOk) {
      movie_.reset();
      return Fail(made, "presenter->InitializeDevice(width,height)");
    }
  }
  return kResultOk;
}

HRESULT CVideoMixingRenderer::Play() {
  if (!loaded_) return Fail(kResultFail, "movie->Play()");
  // After Stop or a finished run the movie is gone, so Play reopens the kept path.
  if (!movie_) {
    const HRESULT opened = OpenMovie();
    if (opened != kResultOk) return opened;
  }
  const HRESULT started = presenter_->StartPresenting();
  if (started != kResultOk) return Fail(started, "presenter->StartPresenting()");
  movie_->Play();
  running_ = true;
  return kResultOk;
}

HRESULT CVideoMixingRenderer::Stop() {
  // Without a load there is no presenter to stop.
  if (!loaded_) return kResultOk;
  running_ = false;
  movie_.reset();
  return presenter_->StopPresenting();
}

bool CVideoMixingRenderer::IsPlaying() const {
  return loaded_ && running_ && movie_ != nullptr;
}

void CVideoMixingRenderer::Update() {
  if (!IsPlaying()) return;
  movie_->Update();
  // At most one frame is presented per Update.
  if (const platform::MovieFrame* frame = movie_->TakeFrame()) {
    const HRESULT shown = presenter_->PresentImage(frame);
    if (shown != kResultOk) Fail(shown, "presenter->PresentImage(frame)");
  }
  if (!movie_->IsFinished()) return;
  events_.push_back(kEventComplete);
  if (window_ && message_ != 0) platform::PostWindowMessage(window_, message_, 0, 0);
  // The target keeps the last picture; a new start opens the file again.
  movie_.reset();
  // Without repeat the run ends here; a later Play reopens the file.
  if (!repeat_) {
    running_ = false;
    return;
  }
  if (OpenMovie() != kResultOk) {
    running_ = false;
    return;
  }
  movie_->Play();
  // Counts each restart of a repeating movie.
  ++repeatCount_;
}

int32_t CVideoMixingRenderer::GetWidth() {
  // Read under the presenter's lock, so a size change in progress is never seen half done.
  return loaded_ ? presenter_->GetVideoWidth() : 0;
}

int32_t CVideoMixingRenderer::GetHeight() {
  return loaded_ ? presenter_->GetVideoHeight() : 0;
}

void CVideoMixingRenderer::Lock() {
  // Lets the caller hold the presenter's lock while reading the target, so PresentImage cannot
  // write it meanwhile.
  if (loaded_) presenter_->GetLock().Enter();
}

void CVideoMixingRenderer::Unlock() {
  if (loaded_) presenter_->GetLock().Leave();
}

void CVideoMixingRenderer::Release() {
  // Stop runs first, while loaded_ and the presenter still stand.
  Stop();
  movie_.reset();
  presenter_.reset();
  loaded_ = false;
}

}  // namespace velmora
