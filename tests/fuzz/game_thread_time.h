// The processor time that the game thread spends on a save from elsewhere: the whole of
// its load, and, in the frames after it, the stretches in which one of its blocks runs.
// Read from the game thread's own clock, whatever the engine charged: the time the
// player waits for on a frozen game, whatever other threads and processes do.
//
//   GameThreadTime time(inForce);  // on the game thread; inForce: a block from
//                                  // elsewhere runs now (asked from another thread)
//   time.Start(GameThreadTime::kAll); ... the load ...;
//   time.Start(GameThreadTime::kWhileInForce); ... the frames after it ...; time.Stop();
//   if (time.Spent() > limit) ...   // from any thread, while a stretch runs too
//
// What runs while a block from elsewhere is in force is told by looking every
// kInterval: the time between two looks counts when the second one finds such a block
// running. Over many blocks, and a block of the game's own taking longer than a look,
// that is what each took, within a look at each change.
#pragma once

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora::fuzz {

class GameThreadTime {
 public:
  using InForce = std::function<bool()>;
  static constexpr std::chrono::microseconds kInterval{500};
  enum Counted { kAll, kWhileInForce };

  // Takes the clock of the calling thread: the game's.
  explicit GameThreadTime(InForce inForce);
  ~GameThreadTime();
  GameThreadTime(const GameThreadTime&) = delete;
  GameThreadTime& operator=(const GameThreadTime&) = delete;

  // Nothing counted, nothing running.
  void Clear();
  // A stretch begins (ending the one that ran) in which what is `counted` counts.
  void Start(Counted counted);
  void Stop();
  // What the stretches counted so far.
  std::chrono::milliseconds Spent() const;

 private:
  int64_t Now() const;
  // Counts what ran since the last look; under the lock.
  void Look();
  void Run();

  InForce inForce_;
  clockid_t clock_{};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool running_ = false;
  bool ending_ = false;
  Counted counted_ = kAll;
  int64_t lastLook_ = 0;
  int64_t spent_ = 0;
  std::thread looker_;
};

}  // namespace velmora::fuzz
