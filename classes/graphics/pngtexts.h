// The text chunks of a PNG (tEXt, zTXt and iTXt) kept within a small total.
//
// A compressed chunk of a few KB inflates to megabytes, and a file may hold many: the
// texts are kept in file order, keyword and text counted together, until the first
// that would take the total past its bound; that one and every later one are dropped
// without inflating them. Inflating stops at the room that is left, so that a chunk
// costs at most that much work and memory whatever it claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace velmora {

class PngTexts {
 public:
  using Map = std::map<std::string, std::string>;

  // The bound on the keywords and texts kept together. A picture's texts are a title,
  // an author, a comment or the notes of the program that wrote it, a few hundred bytes
  // each: 256 KiB keeps a thousand of those, and costs nothing beside a picture.
  static constexpr size_t MAX_BYTES = 256u << 10;
  // And on their number, as libpng bounds the chunks it keeps.
  static constexpr size_t MAX_COUNT = 64;

  // Reads one chunk's data (`type` is its four-letter type). A damaged chunk is dropped
  // as libpng drops it; one that does not fit ends the keeping. Text ends at its first
  // zero byte, as libpng's does.
  void Take(const char* type, const uint8_t* data, size_t size);
  const Map& Texts() const { return texts_; }
  // Keyword and text bytes kept so far, each chunk counted once.
  size_t KeptBytes() const { return kept_; }

 private:
  // Keeps the text if it fits; false (and nothing more is kept) when it does not.
  bool Keep(std::string keyword, std::string text);
  size_t Room() const { return full_ ? 0 : MAX_BYTES - kept_; }

  Map texts_;
  size_t kept_ = 0;
  size_t count_ = 0;
  bool full_ = false;
};

}  // namespace velmora
