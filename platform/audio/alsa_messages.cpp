#include "platform/audio/alsa_messages.h"

#include <dlfcn.h>

namespace velmora::platform::audio {
namespace {

// ALSA's handler type (snd_lib_error_handler_t) and the function that sets it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceAlsaMessages() {
  static const bool silenced = [] {
    // The handler lives in the library: it stays loaded so that the handler stays set.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return false;
    auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    return set && set(&DropAlsaMessage) == 0;
  }();
  (void)silenced;
}

}  // namespace velmora::platform::audio
