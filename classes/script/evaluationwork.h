// The work that evaluating one tag parameter may do, and the stop request heard
// while it is done.
//
// Expressions come from scripts and from save data, and a few bytes of either can ask
// for terabytes of work: a text doubled in a few rounds and then compared thousands of
// times, a sum of millions of terms, a "$" chain whose text grows every round. Every
// step of a compile or an evaluation, and every loop of a var operation, counts its work
// before it does it, in bytes of work: a byte of a text copied, compared, hashed or read
// as a number counts one, and every other kind of work counts what it costs in such
// bytes (WorkWeight). Past the bound the work ends and the parameter gives nothing, as a
// text over the limit does.
//
// The weights are measured, not guessed: bench/work_budget_bench.cpp spends the budget
// of a save from elsewhere (foreignloadwork.h) on each kind alone, on the release build
// of a shared machine of 8 cores, and tells what a byte of work of the kind took. A
// byte of a join, the reference, took 0.5 to 0.9 ns there (the medians of three runs,
// on a lightly and a heavily loaded machine; up to 4 ns in a program whose memory is
// still fresh), most of it the page faults of a fresh text; a kind weighs what its unit
// took, divided by that, rounded up, so that no kind costs much more than a join per
// byte of work counted. Measured on the heavily loaded machine, after a first round of
// weights:
//   kind                                 unit                      ns      weight
//   join, copy (comparison)              a byte                    0.8 (0.1)     1
//   text read as a number                a byte                    1.8           3
//   compile: text cut into words         a byte                    9 to 12      20
//   compile: word built, with its        a word (and 152 bytes     460         460 +
//     storage as it grows                  of storage)                      7 a byte
//   word run                             a word                    12           25
//   name read by scanning                a byte                    2.2           6
//   implode                              a round                   74          120
//   explode                              a piece cut, walked       290         300 +3
//   find                                 a byte searched           7.7          15
//   conversion from or into EUC-JP or    a byte                    195         320
//     ISO-2022-JP; between others                                   14          25
//   the same, a sequence replaced        a sequence            575 / 190   2000 / 280
//   url_encode; url_decode; base64       a byte                16 / 1.4 / 2.9  29/4/4
//   hmac_sha1_base64; file_crc           a byte                  0.3 / 2.8     1 / 7
//   delete by prefix                     a variable looked at      70          140
//   a listing, a layer record            a variable stored     160 to 290      300 +2
//                                                                          a byte
//   get_font; date; file_exist,          a query               87k/4.7k/21k  110000/
//     file_update_time                                                     8500/40000
// Kinds that cost less than a join's byte are counted at one all the same (a comparison
// of two texts reads them at a tenth of that, a signature at a third). Small compiles
// (an ordinary parameter's) cost far less a word than large ones, whose storage is fresh
// memory: they are counted as large ones are.
//
// Why kBound is 1 GiB: an ordinary parameter ("$f.count+1", a computed name, a
// comparison of two short texts) costs a few tens of kilobytes at most, most of it its
// compile. The costliest work a game can mean is done on texts at the variables' limit
// of 16 MiB, joining two of them, or comparing them, which counts up to 48 MiB, and a
// generated expression of half a million words, whose compile and run count about
// 800 MiB: the bound leaves room for either, and for five such joins. It also bounds
// what the work can hold: the storage of compiled words is counted before it is taken,
// each byte of it kCompiledStorageByte, so that no parameter holds more than a seventh
// of the bound in compiled words. The release build does the bound's work of any kind
// in under a second on a quiet machine.
//
// A request to end the program (a signal, the window closed) is looked for after every
// kWorkBetweenStopChecks bytes of work, a millisecond or so of any kind, so that a long
// evaluation gives way within a fraction of a second.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace velmora {

// What each kind of counted work weighs, in bytes of work: what one of its units cost
// beside a byte of a join (the table above).
struct WorkWeight {
  // The evaluator's: a byte of a text copied, compared or hashed, and one read as a
  // number...
  static constexpr uint64_t kTextByte = 1;
  static constexpr uint64_t kNumberByte = 3;
  // ... a byte of an expression's text cut into words, a word built and a byte of the
  // storage that holds the words, and a word run...
  static constexpr uint64_t kScannedTextByte = 20;
  static constexpr uint64_t kCompiledWord = 460;
  static constexpr uint64_t kCompiledStorageByte = 7;
  static constexpr uint64_t kRunWord = 25;
  // ... a variable looked up by a name that the evaluation built or found anew, and one
  // that an operation, or an evaluation reading an absent name, stores...
  static constexpr uint64_t kNameLookup = 10;
  static constexpr uint64_t kStoredVariable = 300;
  // ... a byte of a name, and any other byte, that the evaluation reads by scanning the
  // text (where a computed name's part failed)...
  static constexpr uint64_t kScannedNameByte = 6;
  static constexpr uint64_t kScannedByte = 18;
  // ... and the least that a round of a "$" chain counts.
  static constexpr uint64_t kChainRound = 100;

  // The var operations': a round of implode (beside the bytes it joins)...
  static constexpr uint64_t kJoinedElement = 120;
  // ... a step of explode's walk and a piece it cuts (the variables an operation stores
  // count as above)...
  static constexpr uint64_t kSplitStep = 3;
  static constexpr uint64_t kSplitPiece = 300;
  // ... a byte searched by find, converted by a character-set conversion (from or into
  // EUC-JP or ISO-2022-JP, or between others), encoded or decoded by the codecs, signed
  // by hmac_sha1_base64, or read by file_crc...
  static constexpr uint64_t kSearchedByte = 15;
  static constexpr uint64_t kConvertedByte = 25;
  static constexpr uint64_t kConvertedByteSlowly = 320;
  static constexpr uint64_t kUrlEncodedByte = 29;
  static constexpr uint64_t kUrlDecodedByte = 4;
  static constexpr uint64_t kBase64Byte = 4;
  static constexpr uint64_t kSignedByte = 1;
  static constexpr uint64_t kChecksummedByte = 7;
  // ... a sequence that a conversion replaces (the same two ways), and a character
  // reference...
  static constexpr uint64_t kBadSequence = 280;
  static constexpr uint64_t kBadSequenceSlowly = 2000;
  static constexpr uint64_t kCharacterReference = 64;
  // ... a variable looked at by a delete by prefix...
  static constexpr uint64_t kWalkedVariable = 140;
  // ... and the queries that ask the system: the fonts' names, the date and a file's
  // presence or time.
  static constexpr uint64_t kFontListing = 110000;
  static constexpr uint64_t kDateQuery = 8500;
  static constexpr uint64_t kFileQuery = 40000;
};

class EvaluationWork {
 public:
  // True when the work is to give up because the program is ending.
  using StopCheck = std::function<bool()>;

  static constexpr uint64_t kBound = uint64_t{1} << 30;
  static constexpr uint64_t kWorkBetweenStopChecks = uint64_t{1} << 20;

  explicit EvaluationWork(uint64_t bound = kBound, StopCheck stopRequested = {})
      : bound_(bound), stopRequested_(std::move(stopRequested)) {
    PlanNextLook();
  }

  // Counts `bytes` of work; false when the work is to end (the bound passed, or a stop
  // was asked for), then and at every later count. One addition and one comparison
  // until the next look at the bound or at the stop check.
  bool Count(uint64_t bytes) {
    used_ += bytes;
    return used_ < nextLook_ || Look();
  }

  // Starts counting again from nothing within `bound`, with the same stop check: a
  // meter kept for one use after another, which constructs no stop check each time.
  void Restart(uint64_t bound) {
    if (bound == bound_) return Restart();
    bound_ = bound;
    used_ = 0;
    ended_ = overBound_ = stopped_ = false;
    stopAt_ = kWorkBetweenStopChecks;
    PlanNextLook();
  }

  // Starts counting again from nothing, with the same bound and stop check.
  void Restart() {
    // Short of a look, nothing but the count changed since the last start.
    const bool unchanged = !ended_ && used_ < kWorkBetweenStopChecks;
    used_ = 0;
    if (unchanged) return;
    ended_ = overBound_ = stopped_ = false;
    stopAt_ = kWorkBetweenStopChecks;
    PlanNextLook();
  }

  bool Ended() const { return ended_; }
  bool OverBound() const { return overBound_; }
  bool Stopped() const { return stopped_; }
  uint64_t Used() const { return used_; }
  uint64_t Bound() const { return bound_; }

 private:
  bool Look() {
    if (ended_) return false;
    if (used_ > bound_) return End(overBound_);
    if (used_ >= stopAt_) {
      if (stopRequested_ && stopRequested_()) return End(stopped_);
      stopAt_ = used_ + kWorkBetweenStopChecks;
    }
    PlanNextLook();
    return true;
  }
  bool End(bool& why) {
    why = ended_ = true;
    nextLook_ = 0;
    return false;
  }
  // The next count that passes the bound or reaches the next stop check looks.
  void PlanNextLook() { nextLook_ = bound_ < stopAt_ ? bound_ + 1 : stopAt_; }

  uint64_t bound_;
  StopCheck stopRequested_;
  uint64_t used_ = 0;
  uint64_t nextLook_ = 0;
  uint64_t stopAt_ = kWorkBetweenStopChecks;
  bool ended_ = false;
  bool overBound_ = false;
  bool stopped_ = false;
};

}  // namespace velmora
