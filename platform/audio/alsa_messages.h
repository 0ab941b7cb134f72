// ALSA's library reports what it cannot find (a card, a PCM of the configuration) by
// printing to the standard error itself, line after line, while SDL's ALSA driver
// only tries a device. SDL hands the failure back anyway, so the engine says once
// what it means for the game.
#pragma once

namespace velmora::platform::audio {

// From now on, ALSA's own messages go nowhere. Loads the library for it (SDL's driver
// later loads the same one) and keeps it loaded; does nothing without it.
void SilenceAlsaMessages();

}  // namespace velmora::platform::audio
