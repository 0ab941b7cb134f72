// How a long pass over the rows of a picture (a decode, an edit, a copy, a screenshot's
// scaling and encoding) hears that it is to end: the stop check is asked after every
// kBytesBetweenChecks bytes of rows, so that a picture of a gigabyte, seconds of work,
// gives way within a few milliseconds while a screenful asks a few times.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora {

class RowStop {
 public:
  // True when the work is to end: the program is ending, or the work's budget is spent.
  using Check = std::function<bool()>;

  static constexpr uint64_t kBytesBetweenChecks = uint64_t{1} << 20;

  // The check is not owned; null or empty, nothing is asked.
  explicit RowStop(const Check* check = nullptr) : check_(check && *check ? check : nullptr) {}

  // Counts a row of `bytes`; true when the work is to be abandoned, then and at every
  // later row.
  bool Row(uint64_t bytes) {
    if (!check_ || stopped_) return stopped_;
    done_ += bytes;
    if (done_ < nextCheck_) return false;
    nextCheck_ = done_ + kBytesBetweenChecks;
    stopped_ = (*check_)();
    return stopped_;
  }
  bool Stopped() const { return stopped_; }

 private:
  const Check* check_;
  uint64_t done_ = 0;
  uint64_t nextCheck_ = kBytesBetweenChecks;
  bool stopped_ = false;
};

}  // namespace velmora
