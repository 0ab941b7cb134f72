// The movie player that plays over the game window.
//
// Holds only what the engine needs so far: a player that never has a movie open. The
// video subsystem replaces it.
#pragma once

namespace velmora {

class CMainWindow;

class CDsVideo {
 public:
  explicit CDsVideo(CMainWindow*) {}

  bool IsPlaying() const { return false; }
  void Update() {}
  void FitWindow() {}
  void Close() {}
};

}  // namespace velmora
