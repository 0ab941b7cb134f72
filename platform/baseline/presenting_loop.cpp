/*
 * Opens one SDL window and shows the same generated picture at 60 frames per second until the
 * requested time has passed or the window is closed. Run picks GL or surface mode from the
 * settings. Each mode builds the picture once, then hands Loop a lambda that draws one frame. Loop
 * polls events, calls the lambda, then sleeps to an absolute deadline that moves one period per
 * frame, so a slow frame does not push the later deadlines back.
 */
#include "platform/baseline/presenting_loop.h"

#include <GL/glcorearb.h>
#include <SDL.h>
#include <time.h>

#include <vector>

namespace velmora::platform::baseline {
namespace {

// The division truncates to 16666666 ns, so 60 periods come to 999999960 ns, slightly short of one
// second.
constexpr long kPeriodNs = 1000000000L / 60;

// Carries whole seconds out of tv_nsec, because clock_nanosleep needs it below one billion; for
// example, 990000000 + 16666666 gives tv_sec + 1 and 6666666.
void NextDeadline(timespec& deadline) {
  deadline.tv_nsec += kPeriodNs;
  while (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_nsec -= 1000000000L;
    ++deadline.tv_sec;
  }
}

// Drains every pending event each frame so the queue does not grow, and reports whether any of
// them was SDL_QUIT.
bool CloseRequested() {
  SDL_Event event;
  bool close = false;
  while (SDL_PollEvent(&event)) close = close || event.type == SDL_QUIT;
  return close;
}

// Frames until the time is up or the window closes, each drawn by `frame`.
template <typename Frame>
void Loop(const PresentingLoop& loop, Frame frame) {
  timespec start, deadline;
  clock_gettime(CLOCK_MONOTONIC, &start);
  deadline = start;
  // Rounds up to whole frames: 1000 ms gives 60, and 10 ms gives (600 + 999) / 1000 = 1. With 0
  // milliseconds, frames is 0 and only a close request ends the loop.
  const uint64_t frames =
      loop.milliseconds ? (static_cast<uint64_t>(loop.milliseconds) * 60 + 999) / 1000 : 0;
  for (uint64_t done = 0; frames == 0 || done < frames; ++done) {
    if (CloseRequested()) return;
    frame();
    NextDeadline(deadline);
    // A nonzero return, such as an interruption by a signal, retries with the same absolute
    // deadline, so the wait is neither cut short nor lengthened.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
    }
  }
}

// Each pixel is opaque ARGB with red from the low 8 bits of x, green from the low 8 bits of y and
// blue 0x40; for example, x = 300, y = 10 gives 0xFF2C0A40.
std::vector<uint32_t> Picture(int32_t width, int32_t height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
  return pixels;
}

int RunSurface(SDL_Window* window, const PresentingLoop& loop) {
  std::vector<uint32_t> pixels = Picture(loop.width, loop.height);
  // The surface uses `pixels` as its memory with a pitch of width * 4, so the vector must outlive
  // it; it is freed below, before the vector goes.
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), loop.width, loop.height, 32,
                                                            loop.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!picture) return 1;
  // Without blending, the blit copies the pixels as they are instead of mixing them by alpha.
  SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Loop(loop, [&] {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    // A frame with no window surface draws nothing but still counts toward the total and is still
    // paced.
    if (!target) return;
    SDL_BlitSurface(picture, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(window);
  });
  SDL_FreeSurface(picture);
  return 0;
}

int RunGl(SDL_Window* window, const PresentingLoop& loop) {
  // These attributes only take effect when they are set before SDL_GL_CreateContext.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return 1;
  SDL_GL_SetSwapInterval(1);
  auto clearColor = reinterpret_cast<PFNGLCLEARCOLORPROC>(SDL_GL_GetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<PFNGLCLEARPROC>(SDL_GL_GetProcAddress("glClear"));
  auto genTextures = reinterpret_cast<PFNGLGENTEXTURESPROC>(SDL_GL_GetProcAddress("glGenTextures"));
  auto bindTexture = reinterpret_cast<PFNGLBINDTEXTUREPROC>(SDL_GL_GetProcAddress("glBindTexture"));
  auto texImage = reinterpret_cast<PFNGLTEXIMAGE2DPROC>(SDL_GL_GetProcAddress("glTexImage2D"));
  auto genFramebuffers =
      reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glGenFramebuffers"));
  auto bindFramebuffer =
      reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
  auto attach =
      reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(SDL_GL_GetProcAddress("glFramebufferTexture2D"));
  auto blit = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
  // If any entry point is missing, the context is deleted and the run returns exit code 1.
  if (!clearColor || !clear || !genTextures || !bindTexture || !texImage || !genFramebuffers ||
      !bindFramebuffer || !attach || !blit) {
    SDL_GL_DeleteContext(context);
    return 1;
  }
  std::vector<uint32_t> pixels = Picture(loop.width, loop.height);
  GLuint texture = 0, framebuffer = 0;
  genTextures(1, &texture);
  bindTexture(GL_TEXTURE_2D, texture);
  // GL_BGRA with unsigned bytes reads each ARGB word in memory order, which on a little-endian
  // host is B, G, R, A.
  texImage(GL_TEXTURE_2D, 0, GL_RGBA8, loop.width, loop.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  genFramebuffers(1, &framebuffer);
  // The texture stays bound as the read framebuffer for every frame, so the loop only rebinds the
  // draw side.
  bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  clearColor(0.0f, 0.0f, 0.0f, 1.0f);
  Loop(loop, [&] {
    bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    clear(GL_COLOR_BUFFER_BIT);
    // The destination rows run from height down to 0, which flips the picture: GL's origin is
    // bottom-left, so pixel row 0 shows at the top.
    blit(0, 0, loop.width, loop.height, 0, loop.height, loop.width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
  });
  SDL_GL_DeleteContext(context);
  return 0;
}

}  // namespace

int Run(const PresentingLoop& loop) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        loop.width, loop.height, loop.gl ? SDL_WINDOW_OPENGL : 0);
  int result = 1;
  if (window) {
    // The window is destroyed after the chosen mode returns, and SDL_Quit runs even when the
    // window could not be made.
    result = loop.gl ? RunGl(window, loop) : RunSurface(window, loop);
    SDL_DestroyWindow(window);
  }
  SDL_Quit();
  return result;
}

}  // namespace velmora::platform::baseline
