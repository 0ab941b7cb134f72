// The movie player that plays over the game window: the stage owns one, the video tag
// opens a movie in it, and the engine waits while it plays.
//
// On this platform the movie is decoded by platform/video on a thread of its own; the
// player fits it into the window's client area keeping its shape (bars above and
// below, or left and right) and the stage draws the shown picture there in place of
// its own drawing. The end of the movie reaches the game thread as the message
// kMovieEventMessage through the window's message hooks, whose handler takes the
// player's events and closes the movie on its completion; without a window the
// player handles its events in its own Update.
//
// A movie that cannot be opened is one that has already ended: the player stays
// idle, so that a wait for it ends on the next frame. So is one whose name leads out
// of the game folder: movie names come from scripts and from save files, and must not
// play the system's or the user's files elsewhere.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "classes/geometry/crect.h"
#include "platform/video/movie.h"
#include "platform/window/window_types.h"

namespace velmora {

class CWindow;

class CDsVideo {
 public:
  // The message that tells the window the player has events (WM_USER + 1).
  static constexpr uint32_t kMovieEventMessage = platform::WM_USER + 1;
  // The event of a movie that has played to its end.
  static constexpr int32_t kEventComplete = 1;

  // `window` may be null; it is not owned and must outlive the player.
  explicit CDsVideo(CWindow* window);
  // Closes an open movie, then removes the message hook.
  virtual ~CDsVideo();
  CDsVideo(const CDsVideo&) = delete;
  CDsVideo& operator=(const CDsVideo&) = delete;

  // Closes any movie, opens the file (a game-form name relative to the current folder,
  // never from the pack archives), fits it and plays it. True, with nothing opened,
  // when the name is no game file name (IsGameFileName: absolute, a ".." that climbs
  // out, a link that leads out); a file that is no movie has simply ended (false).
  bool Open(const char* file);
  // Stops the movie and lets it go; nothing when none is open.
  void Close();
  // Fits the movie into the window's client area: as wide as the area and centred
  // vertically when the movie is at least as wide in shape, else as high and centred
  // horizontally. Nothing without a movie or a window.
  void FitWindow();
  // The window's hook; false (handled) for kMovieEventMessage, true for any other.
  bool OnMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                 intptr_t& result);
  // True while a movie is open: the stage draws it in place of the game.
  bool IsPlaying() const { return movie_ != nullptr; }
  // Once per frame while a movie plays: feeds its sound, moves its clock and, at its
  // end, raises the completion event.
  void Update();

  // The picture shown now when it changed since the last call, else null; and the
  // picture shown now. Valid until the next Update.
  const platform::MovieFrame* TakeNewFrame();
  const platform::MovieFrame* GetFrame() const;
  // Where the movie shows in the client area, as FitWindow left it.
  const CRect& GetRect() const { return rect_; }
  // The movie's preferred width / height; 0 without a movie.
  float GetAspect() const { return aspect_; }
  // 0..1000, as the sound managers' volumes; kept for the next movie too.
  void SetVolume(int32_t volume);
  int32_t GetVolume() const { return volume_; }
  // The movie playing, for tools that watch its decoder; null while idle.
  const platform::Movie* GetMovie() const { return movie_.get(); }

 private:
  CWindow* window_;
  std::unique_ptr<platform::Movie> movie_;
  float aspect_ = 0.0f;
  CRect rect_;
  int32_t volume_ = 1000;
  std::deque<int32_t> events_;
  bool completionRaised_ = false;
};

}  // namespace velmora
