// How drawing a frame hears that the program is to end. A frame draws every layer of the
// tree, each a pass over as much as the whole screen: the game's own 50,000 layers of one
// full-screen picture took 35 s a frame in software, and the program must end within a
// second of a request whatever the frame holds.
//
// While a frame is drawn (a Scope lives), each image layer's drawing counts the pixels it
// prepares and blends (kLayerPixels at least, for what each layer costs beside its
// pixels), and after every kPixelsBetweenChecks the stop check is asked; the renderer is
// first asked to finish what it queued (IGraphicRenderer::FinishDrawing), so that a
// renderer that draws later, when the frame is presented, does its work in step with the
// count. Once the check answered true the rest of the frame draws nothing: the frame
// shows what was drawn, and the program ends.
//
// Why 2^23 pixels (about 17 screens of 800 x 600): about 12 ms of blending in software
// on one core of the release build, so that the frame gives way within that of the
// request; a frame of an ordinary scene draws a fraction of it, asks nothing and never
// waits for the hardware renderer in its middle.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora {

class IGraphicRenderer;

class CDrawingStop {
 public:
  // True when the program is to end.
  using Check = std::function<bool()>;

  static constexpr int64_t kPixelsBetweenChecks = int64_t{1} << 23;
  static constexpr int64_t kLayerPixels = 1024;

  // The drawing of one frame through `renderer`, asking `check` (not owned; empty asks
  // nothing) while it lives.
  class Scope {
   public:
    Scope(const Check& check, IGraphicRenderer& renderer);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // The check answered true: the frame was left unfinished.
    bool GaveWay() const { return gaveWay_; }
    // The pixels counted so far.
    int64_t Drawn() const { return drawn_; }

   private:
    friend class CDrawingStop;
    const Check& check_;
    IGraphicRenderer& renderer_;
    Scope* outer_;
    int64_t drawn_ = 0;
    int64_t sinceCheck_ = 0;
    bool gaveWay_ = false;
  };

  // Asked by an image layer before it draws: true once the frame gave way, when the layer
  // draws nothing.
  static bool GaveWay() { return current_ && current_->gaveWay_; }
  // Counts what a layer drew, `pixels` prepared and blended, and asks the check when
  // it is due.
  static void Drew(int64_t pixels);

 private:
  static Scope* current_;
};

}  // namespace velmora
