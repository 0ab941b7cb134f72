// The shared body of the sound-source fuzz targets: any bytes as a sound file whose
// name asks for a loop part (the same bytes again), read to the end in uneven pieces,
// rewound and read again. A read never reports more than it was asked for and never
// writes past the piece it was given.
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
#include "classes/sound/isound.h"
#include "platform/file/native_file.h"
#include "tests/fuzz/driver/scratch_folder.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

namespace velmora::fuzz {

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
  Source source;
  if (source.Open(file)) return 0;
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
  return 0;
}

}  // namespace velmora::fuzz
