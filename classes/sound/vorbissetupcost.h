// What a Vorbis setup header asks of the decoder before it decodes a sample: its
// codebooks, read from the header's own bytes (libvorbis keeps its codebook structures
// to itself, and builds them only at the first decode).
//
// A codebook of a few bytes may claim millions of entries: an ordered one gives the
// lengths of all of them in one run. The decoder's set-up of such a book reserves a
// pointer per entry on the stack (2^20 entries are 8 MB, more than the game thread
// has) and, for books with values, a float per entry and dimension on the heap. So
// every book's entries are bounded, and so are the values of all books together: of
// all the links of a chained file, whose setups vorbisfile reads and keeps at its open,
// and whose decoder tables (about 8 bytes a value) it keeps once it has played them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

struct VorbisSetupCost {
  // The bounds, far above what encoders write. libvorbis's own encoder, at every rate
  // from 8 to 192 kHz, with 1 to 8 channels and at every quality, writes no book above
  // 6,561 entries (3^8), and at most 87,952 entries x dimensions in all the books of a
  // setup; FFmpeg's own encoder writes the same largest book and 62,874 in all. A book
  // of 2^17 entries keeps the decoder's stack reserve at 1 MiB (an eighth of the game
  // thread's stack), and 2^21 values cost 8 MiB of floats at most.
  static constexpr uint32_t kMaxBookEntries = uint32_t{1} << 17;
  static constexpr uint64_t kMaxValues = uint64_t{1} << 21;
  // What a link costs besides its books, counted as values: vorbisfile holds a
  // structure of some kilobytes for each (13 KB for a setup of one small book, far more
  // for one of many floors, residues and mappings). It leaves room for 16 links of the
  // costliest setup that the encoders above write, and allows 64 links at most.
  static constexpr uint64_t kValuesPerLink = uint64_t{1} << 15;

  // The book with the most entries, and the entries times dimensions of all books with
  // kValuesPerLink for each link.
  uint32_t largestBookEntries = 0;
  uint64_t values = 0;

  bool WithinBounds() const { return largestBookEntries <= kMaxBookEntries && values <= kMaxValues; }
};

enum class VorbisSetupReading {
  kRead,
  // A book passes a bound: the books after it were not read.
  kTooCostly,
  // No setup header, or one that ends inside or breaks the form of its books, which
  // the decoder refuses as well.
  kUnreadable,
};

// Adds the link whose setup header is `packet` (its type byte, "vorbis", then the
// books) to `cost`, which holds the links before it: kValuesPerLink, then its
// codebooks, up to the first that passes a bound.
VorbisSetupReading ReadVorbisSetupCost(const uint8_t* packet, size_t size, VorbisSetupCost& cost);

}  // namespace velmora
