// Reads saveg.dat and system.dat files from arbitrary bytes: the header, the strict
// check of the archive and the read into the already-read record and the variables.
// A file that is read must come back the same after it is written again
// (global_save_round_trip.h).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/global_save_round_trip.h"
#include "tests/fuzz/reached.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::fuzz;
  MarkReached();
  const Finding finding = CheckGlobalSaveRoundTrip(data, size, WriteGlobalData);
  if (!finding.empty()) FailInput("global_save_file_fuzz", finding);
  return 0;
}
