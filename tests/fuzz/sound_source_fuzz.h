// The shared body of the sound-source fuzz targets: any bytes as a sound file whose
// name asks for a loop part (the same bytes again), read to the end in uneven pieces,
// rewound and read again. A read never reports more than it was asked for and never
// writes past the piece it was given.
//
// Then the file is played looped by the player, streamed and whole, for a few halves:
// each fill costs what it fills (looped_play_watch.h). And the memory the input holds
// at once, the setups of all the links of an Ogg file and the decoder's tables for
// them among it, stays within what the setup bound allows (kHeldBytes).
//
// The files are opened as the engine opens sounds, through the file kind that opens
// nothing outside the game folder: the scratch folder that holds them is made the game
// folder, wherever the target was started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cvelmorapackfile.h"
#include "classes/sound/cdxsound.h"
#include "classes/sound/isound.h"
#include "classes/sound/vorbissetupcost.h"
#include "platform/audio/audio_system.h"
#include "platform/clock/clock.h"
#include "platform/file/native_file.h"
#include "tests/fuzz/driver/scratch_folder.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/looped_play_watch.h"
#include "tests/fuzz/reached.h"
#include "tests/support/allocation_meter.h"

namespace velmora::fuzz {

// vorbisfile keeps about 10 bytes for each value of the books of the links it decoded
// (its tables, and the lengths it read): 21 MB for a file at the setup bound. Here 16
// for each, twice (the source and the loop part it opens at the switch), plus the
// player's buffers (its halves or the whole sound, and a kept loop part), libogg's and
// the copies of the input.
constexpr int64_t kHeldBytes = 2 * 16 * int64_t{VorbisSetupCost::kMaxValues} + (16 << 20);
constexpr int64_t kHeldBytesPerInputByte = 8;

// The input as `Source` on `file`, played looped by the player, streamed and whole; each
// fill is checked.
template <typename Source>
void PlayLooped(const char* target, const std::string& file, size_t size) {
  static const bool onTheClock = (platform::ForceAudioClock(true), true);
  (void)onTheClock;
  platform::ScopedFakeClock clock;
  for (bool whole : {false, true}) {
    LoopedPlayWork work;
    auto stream = std::make_shared<CountingFile>(work);
    auto source = std::make_shared<Source>();
    if (stream->Open(file.c_str()) || source->Open(stream)) return;
    auto sound = std::make_shared<CountingSound>(source, work);
    CDxSound player;
    if (player.Open(sound, whole)) continue;
    const uint64_t half =
        uint64_t{sound->GetSamplesPerSec()} * sound->GetChannels() * (sound->GetBitsPerSample() / 8);
    const uint64_t buffer = whole && sound->GetSize() <= CDxSound::kWholeLimit ? sound->GetSize() : half;
    work = LoopedPlayWork();
    if (player.Play(true)) continue;
    Finding finding = CheckFill(work, buffer, half, size);
    // Half a second a frame: a refill of one half every other frame.
    for (int frame = 0; frame < 6 && finding.empty(); ++frame) {
      work = LoopedPlayWork();
      clock.Advance(500);
      player.Update();
      finding = CheckFill(work, half, half, size);
    }
    if (!finding.empty()) FailInput(target, finding + (whole ? " (whole)" : " (streamed)"));
  }
}

// Reads `source` to the end in uneven pieces, rewinds it and reads it again.
template <typename Source>
void ReadInPieces(const char* target, Source& source) {
  std::vector<uint8_t> buffer(8192 + 16);
  // Pieces below a sample frame may read as nothing; they do not end a pass.
  const uint32_t pieces[] = {4096, 3, 8192, 1, 1000, 4, 7};
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < 100000; ++i) {
      const uint32_t piece = pieces[i % 7];
      // Guard bytes behind the piece must stay untouched.
      std::fill(buffer.begin() + piece, buffer.begin() + piece + 16, 0xA5);
      const int32_t read = source.Read(buffer.data(), piece);
      if (read > static_cast<int32_t>(piece))
        FailInput(target, "a read gave more than was asked: " + std::to_string(read) + " of " +
                              std::to_string(piece));
      for (uint32_t g = piece; g < piece + 16; ++g)
        if (buffer[g] != 0xA5)
          FailInput(target, "a read wrote past the piece asked: " + std::to_string(piece) + " bytes");
      if (read < 0 || (read == 0 && piece >= 8)) break;
    }
    source.Rewind();
  }
}

// `target` names the fuzz target in the line of a failed check.
template <typename Source>
int FuzzSoundSource(const char* target, const uint8_t* data, size_t size, const char* extension) {
  static ScratchFolder folder("velmora-sound-fuzz");
  static const bool isGameFolder =
      !folder.path().empty() &&
      (CDynamicVariables::GetInstance()->Set("GameDataPath", platform::FromNativePath(folder.path())), true);
  if (!isGameFolder) FailInput(target, "the scratch folder could not be made: velmora-sound-fuzz");
  const std::string base = folder.path() + "/fuzz_";
  for (const char* part : {"a", "b"}) {
    std::ofstream out(base + part + "." + extension, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto file = std::make_shared<CVelmoraPackFile>();
  if (file->Open((base + "a." + extension).c_str())) return 0;
  MarkReached();
  test::AllocationMeter held;
  bool opened = false;
  {
    Source source;
    opened = !source.Open(file);
    if (opened) ReadInPieces(target, source);
  }
  if (opened) PlayLooped<Source>(target, base + "a." + extension, size);
  const int64_t allowed = kHeldBytes + kHeldBytesPerInputByte * static_cast<int64_t>(size);
  if (held.PeakBytes() > allowed)
    FailInput(target, Found("the input held more memory than its setup may cost",
                            std::to_string(held.PeakBytes()) + " bytes at once (at most " +
                                std::to_string(allowed) + ")"));
  return 0;
}

}  // namespace velmora::fuzz
