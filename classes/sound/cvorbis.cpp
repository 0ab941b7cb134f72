#include "classes/sound/cvorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "classes/file/cfile.h"
#include "classes/sound/loopsibling.h"
#include "classes/sound/oggvorbissetups.h"

namespace velmora {

struct CVorbis::Decoder {
  std::vector<uint8_t> bytes;
  size_t cursor = 0;
  OggVorbis_File file{};
  bool open = false;

  ~Decoder() { Close(); }
  // True on failure.
  bool Open();
  // Back to the first sample, with the setups and the decoder's tables kept; true on
  // failure.
  bool Rewind() { return ov_raw_seek(&file, 0) != 0; }
  void Close() {
    if (open) ov_clear(&file);
    open = false;
  }
};

namespace {

size_t ReadCopy(void* into, size_t size, size_t count, void* source) {
  auto& decoder = *static_cast<CVorbis::Decoder*>(source);
  if (size == 0) return 0;
  const size_t left = decoder.bytes.size() - decoder.cursor;
  const size_t items = std::min(count, left / size);
  std::copy_n(decoder.bytes.data() + decoder.cursor, items * size, static_cast<uint8_t*>(into));
  decoder.cursor += items * size;
  return items;
}

// Positions outside the copy are refused; the cursor stays where it was.
int SeekCopy(void* source, ogg_int64_t offset, int origin) {
  auto& decoder = *static_cast<CVorbis::Decoder*>(source);
  const auto size = static_cast<ogg_int64_t>(decoder.bytes.size());
  ogg_int64_t base = 0;
  if (origin == SEEK_CUR) {
    base = static_cast<ogg_int64_t>(decoder.cursor);
  } else if (origin == SEEK_END) {
    base = size;
  } else if (origin != SEEK_SET) {
    return -1;
  }
  if (offset < -base || offset > size - base) return -1;
  decoder.cursor = static_cast<size_t>(base + offset);
  return 0;
}

long TellCopy(void* source) {
  return static_cast<long>(static_cast<CVorbis::Decoder*>(source)->cursor);
}

int CloseCopy(void*) {
  return 0;
}

// Consecutive holes passed over in one read before the data counts as damaged.
constexpr int kHoleLimit = 64;

}  // namespace

bool CVorbis::Decoder::Open() {
  Close();
  cursor = 0;
  const ov_callbacks callbacks = {ReadCopy, SeekCopy, CloseCopy, TellCopy};
  if (ov_open_callbacks(this, &file, nullptr, 0, callbacks) < 0) return true;
  open = true;
  // vorbisfile leaves the decoder of a chained file past its first link, at the first
  // audio page of that link but in the stream of the last: it would play from the
  // second link on.
  return Rewind();
}

CVorbis::CVorbis() = default;
CVorbis::~CVorbis() = default;
CVorbis::CVorbis(CVorbis&&) noexcept = default;
CVorbis& CVorbis::operator=(CVorbis&&) noexcept = default;

bool CVorbis::Open(std::shared_ptr<CFile> stream) {
  decoder_.reset();
  heldSetup_.reset();
  damaged_ = false;
  setupCost_ = VorbisSetupCost();
  refusal_ = SoundRefusal::kNotPlayable;
  if (!stream || stream->Seek(0, 0) != 0) return true;
  const int32_t size = stream->GetSize();
  if (size <= 0) return true;
  std::unique_ptr<Decoder> decoder(new (std::nothrow) Decoder());
  if (!decoder) return true;
  try {
    decoder->bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return true;
  }
  if (stream->Read(decoder->bytes.data(), static_cast<uint32_t>(size)) != static_cast<uint32_t>(size))
    return true;
  if (decoder->bytes.size() < 4 || std::memcmp(decoder->bytes.data(), "OggS", 4) != 0) return true;
  const VorbisSetupReading setups =
      ReadOggVorbisSetups(decoder->bytes.data(), decoder->bytes.size(), setupCost_);
  if (setups == VorbisSetupReading::kTooCostly) refusal_ = SoundRefusal::kTooCostly;
  if (setups != VorbisSetupReading::kRead) return true;
  std::shared_ptr<void> held;
  if (admission_ && !admission_(setupCost_, held)) {
    refusal_ = SoundRefusal::kPastBudget;
    return true;
  }
  if (decoder->Open()) return true;

  const vorbis_info* info = ov_info(&decoder->file, -1);
  const ogg_int64_t samples = ov_pcm_total(&decoder->file, -1);
  if (!info || info->channels <= 0 || info->channels > 0xFFFF || info->rate <= 0 || samples < 0) return true;
  const uint64_t blockAlign = uint64_t(info->channels) * 2;
  // Kept within 32 bits, in whole sample frames.
  const uint64_t maxBytes = UINT32_MAX - UINT32_MAX % blockAlign;
  stream_ = std::move(stream);
  decoder_ = std::move(decoder);
  heldSetup_ = std::move(held);
  samplesPerSec_ = static_cast<uint32_t>(info->rate);
  channels_ = static_cast<uint16_t>(info->channels);
  totalBytes_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(samples) * blockAlign, maxBytes));
  refusal_ = SoundRefusal::kNone;
  return false;
}

int32_t CVorbis::Read(uint8_t* buffer, uint32_t count) {
  if (!decoder_ || damaged_) return kReadError;
  // Whole sample frames only: the decoder refuses less than one.
  const uint32_t frame = uint32_t{channels_} * 2;
  count = std::min<uint32_t>(count, INT_MAX);
  count -= count % frame;
  uint32_t written = 0;
  int holes = 0;
  while (written < count) {
    int bitstream = 0;
    const long result = ov_read(&decoder_->file, reinterpret_cast<char*>(buffer + written),
                                static_cast<int>(count - written), 0, 2, 1, &bitstream);
    if (result > 0) {
      written += static_cast<uint32_t>(result);
      holes = 0;
    } else if (result == 0) {
      return ContinueWithLoopPart(*this, *stream_, buffer, count, written);
    } else if (result == OV_HOLE && ++holes <= kHoleLimit) {
      continue;
    } else {
      // The rest cannot be decoded: what came before it is kept, then reads fail.
      damaged_ = true;
      return written > 0 ? static_cast<int32_t>(written) : kReadError;
    }
  }
  return static_cast<int32_t>(written);
}

uint64_t CVorbis::GetHeldBytes() {
  return decoder_ ? decoder_->bytes.capacity() : 0;
}

void CVorbis::Rewind() {
  if (!decoder_) return;
  // A stream that cannot go back to its start reads as damaged: a loop of it ends.
  damaged_ = decoder_->Rewind();
}

}  // namespace velmora
