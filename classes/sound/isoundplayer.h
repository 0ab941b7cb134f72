// Turns one decoded sound into audible output, whole or streamed, once or looping.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace velmora {

class ISound;

class ISoundPlayer {
 public:
  using FinishHandler = std::function<void()>;
  enum STATE : int32_t { STOPPED = 0, PLAYING_ONCE = 1, PLAYING_LOOPED = 2 };

  virtual ~ISoundPlayer() = default;
  // whole: the entire sound in one buffer; else streamed. True on failure.
  virtual bool Open(std::shared_ptr<ISound> sound, bool whole) = 0;
  virtual void Close() = 0;
  // Once per frame: refills a streamed sound and notices the end of play, after which
  // the player stops and calls its end-of-play handler.
  virtual void Update() = 0;
  // From the beginning of the sound, every time; true on failure.
  virtual bool Play(bool loop) = 0;
  // Stops without calling the handler.
  virtual void Stop() = 0;
  virtual int32_t GetState() = 0;
  // 0..1000.
  virtual int32_t GetVolume() = 0;
  virtual FinishHandler GetFinishHandler() = 0;
  virtual void SetVolume(int32_t volume) = 0;
  virtual void SetFinishHandler(FinishHandler handler) = 0;
  virtual void ClearFinishHandler() = 0;
};

}  // namespace velmora
