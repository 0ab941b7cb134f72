// The setup headers of every Vorbis stream of an Ogg file, read before vorbisfile sees
// the file, so that one whose codebooks pass the bounds (vorbissetupcost.h) is never
// handed to it: vorbisfile builds the books' tables already while it opens the file
// (a byte per entry), and the decoder's tables at the first decode. The links of a
// chained file count together: vorbisfile reads them all at its open.
//
// The pages are found as libogg finds them, in the order of the file, skipping what is
// no page: the order vorbisfile reads a stream in. vorbisfile also looks for the links
// of a chained file by seeking to places of its own choosing and taking the first page
// it finds after them, which may be a page hidden inside another page's data, never
// met in that order. A file with such a page is refused: encoders write none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "classes/sound/vorbissetupcost.h"

namespace velmora {

// kRead when the file holds at least one Vorbis stream and the setups of all its Vorbis
// streams were read within the bounds together; `cost` is then the whole file's: the
// largest book of them all, and the values of every stream's books with the cost of
// each stream (for kTooCostly, up to the book or stream that passed a bound).
// kUnreadable also for a file with a hidden page, a stream whose header pages are lost,
// or one that starts again before its headers are complete.
VorbisSetupReading ReadOggVorbisSetups(const uint8_t* data, size_t size, VorbisSetupCost& cost);

}  // namespace velmora
