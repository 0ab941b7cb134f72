/* Loaded into a program by tools/measure-frame-costs.py (LD_PRELOAD): notes when the
 * program first shows a frame and counts the frames it shows, in a file that the
 * measuring script maps (VELMORA_PROBE_FILE: two 64-bit numbers, the monotonic time
 * of the first frame in nanoseconds and the number of frames). With VELMORA_PROBE_EXIT
 * set the program ends right after its first frame. It watches the two ways a frame
 * reaches an SDL window: a GL buffer swap and a window-surface update. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static volatile uint64_t* g_record;
static int g_opened;

static void Shown(void) {
  if (!g_opened) {
    g_opened = 1;
    const char* path = getenv("VELMORA_PROBE_FILE");
    int fd = path ? open(path, O_RDWR) : -1;
    if (fd >= 0) {
      void* map = mmap(NULL, 16, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) g_record = (volatile uint64_t*)map;
      close(fd);
    }
  }
  if (!g_record) return;
  if (g_record[1]++ == 0) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    g_record[0] = (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
    if (getenv("VELMORA_PROBE_EXIT")) _exit(0);
  }
}

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  Shown();
}

int SDL_UpdateWindowSurface(void* window) {
  static int (*real)(void*);
  if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  int result = real(window);
  Shown();
  return result;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  static int (*real)(void*, const void*, int);
  if (!real) real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  int result = real(window, rects, count);
  Shown();
  return result;
}
