// A movie player that renders into an engine surface instead of over the window: a
// self-contained component of the class library (the video tag does not use it).
//
// CVideoMixingRenderer plays a file with the movie seam (platform/video) and hands each
// picture that is due to its CCustomAllocatorPresenter, which copies it into the target
// surface (a texture of the hardware renderer, or any other surface) under its lock,
// re-making the target at the picture's size first. The game reads the target between
// Lock and Unlock. Everything happens in Update on the game thread, which also drains
// the player's events: at the end of the movie it records kEventComplete, tells the
// notification window, and with repeat starts the movie again from its first picture
// and counts the repetition.
//
// A failing step formats "FAILED(0x%08X) in %s" with the result and the failing call,
// keeps it as the last error and shows it in a message box with an empty caption (on
// stderr where no box can be shown), then returns the result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/graphics/isurface.h"
#include "classes/graphics/win32/ccriticalsection.h"
#include "platform/video/movie.h"
#include "platform/window/window_types.h"

namespace velmora {

using HRESULT = int32_t;

// Results, with the values of the system the design comes from.
constexpr HRESULT kResultOk = 0;
constexpr HRESULT kResultFail = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT kResultPointer = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT kResultFileNotFound = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT kResultInvalidFileFormat = static_cast<HRESULT>(0x8004022Fu);

// Copies presented pictures into the target surface; every operation holds its lock.
class CCustomAllocatorPresenter {
 public:
  explicit CCustomAllocatorPresenter(std::shared_ptr<ISurface> target);
  virtual ~CCustomAllocatorPresenter() = default;

  // Takes the video size and (re)makes the target at it (32-bit without alpha).
  // kResultFail for an empty size or a target that cannot be made.
  HRESULT InitializeDevice(int32_t width, int32_t height);
  HRESULT TerminateDevice();
  // kResultFail without a target.
  HRESULT StartPresenting();
  HRESULT StopPresenting() { return kResultOk; }
  // Copies the picture into the target over (0, 0, width, height); kResultPointer for
  // none. A picture of another size re-makes the target first.
  HRESULT PresentImage(const platform::MovieFrame* frame);

  int32_t GetVideoWidth();
  int32_t GetVideoHeight();
  CCriticalSection& GetLock() { return lock_; }
  const std::shared_ptr<ISurface>& GetTarget() const { return target_; }

 private:
  CCriticalSection lock_;
  std::shared_ptr<ISurface> target_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

class CVideoMixingRenderer {
 public:
  static constexpr int32_t kEventComplete = 1;

  // `message` is posted to `window` (either may be null or 0) whenever an event is
  // recorded.
  CVideoMixingRenderer(platform::WindowHandle window, uint32_t message);
  virtual ~CVideoMixingRenderer();
  CVideoMixingRenderer(const CVideoMixingRenderer&) = delete;
  CVideoMixingRenderer& operator=(const CVideoMixingRenderer&) = delete;

  // Makes the presenter for the target on first use, keeps the target, path (game
  // form, relative to the current folder) and repeat, and opens the movie, ready to
  // play. kResultPointer without a target; the file's failure otherwise.
  HRESULT Load(std::shared_ptr<ISurface> target, const std::string& path, bool repeat);
  // Starts (or after Stop, starts again from the first picture).
  HRESULT Play();
  // Stops; the next Play starts from the first picture.
  HRESULT Stop();
  // Loaded, started and not at its end.
  bool IsPlaying() const;
  // Once per frame: moves the movie on, presents its due picture and drains the
  // events (the end, with repeat a new start).
  void Update();
  // The presenter's video size (under its lock); 0 when nothing is loaded.
  int32_t GetWidth();
  int32_t GetHeight();
  // Hold the presenter's lock while reading the target; nothing when not loaded.
  void Lock();
  void Unlock();
  // Stops and lets everything go; Load makes it ready again.
  void Release();

  const std::string& GetLastError() const { return lastError_; }
  // Every event recorded, oldest first.
  const std::vector<int32_t>& GetEvents() const { return events_; }
  int32_t GetRepeatCount() const { return repeatCount_; }
  // The movie playing, for tools that watch its decoder; null when none is open.
  const platform::Movie* GetMovie() const { return movie_.get(); }

 private:
  // Opens the kept path again; the result.
  HRESULT OpenMovie();
  HRESULT Fail(HRESULT result, const char* call);

  std::string lastError_;
  platform::WindowHandle window_;
  uint32_t message_;
  std::unique_ptr<CCustomAllocatorPresenter> presenter_;
  std::unique_ptr<platform::Movie> movie_;
  bool loaded_ = false;
  bool running_ = false;
  bool repeat_ = false;
  int32_t repeatCount_ = 0;
  std::shared_ptr<ISurface> previousTarget_;
  std::string previousPath_;
  std::vector<int32_t> events_;
};

}  // namespace velmora
