/*
 * Writes and reads the payloads of the two global save files: the game file holds the read-block
 * record and the "g." variables, and the system file holds the "s." variables. Reading first
 * checks the whole payload with CArchiveCheck, and only then does a CSerializer load anything, so
 * a damaged file changes neither the record nor the store.
 */
#include "engine/savedata/globaldata.h"

#include "classes/serialize/cserializer.h"
#include "engine/cvelmoravariables.h"
#include "engine/savedata/carchivecheck.h"

namespace velmora {
namespace {

constexpr int32_t kReadBlocksField = 1;
constexpr int32_t kGameVariablesField = 2;
constexpr int32_t kSystemVariablesField = 1;

}  // namespace

void WriteGameData(CSerializer& into, const ReadBlockRecord& readBlocks, const CVelmoraVariables& variables) {
  into.Write(readBlocks.GetSets(), kReadBlocksField);
  variables.SaveByPrefix(into, "g.", kGameVariablesField);
}

void WriteSystemData(CSerializer& into, const CVelmoraVariables& variables) {
  variables.SaveByPrefix(into, "s.", kSystemVariablesField);
}

bool IsGlobalDataDamaged(char kind, const uint8_t* data, uint32_t size) {
  CArchiveCheck check;
  if (check.Open(data, size)) return true;
  // Every kind other than 'G' is checked as the system file.
  if (kind == 'G')
    return check.CheckTextToIntegerSetMap(kReadBlocksField) || check.CheckTextMap(kGameVariablesField);
  return check.CheckTextMap(kSystemVariablesField);
}

bool ReadGlobalData(char kind, const uint8_t* data, uint32_t size, ReadBlockRecord& readBlocks,
                    CVelmoraVariables& variables) {
  if (kind != 'G' && kind != 'X') return false;
  if (IsGlobalDataDamaged(kind, data, size)) return true;

  CSerializer archive;
  archive.SetData(data, size);
  // The variables first: a file of more than a store holds changes nothing.
  if (kind == 'G') {
    if (variables.LoadByPrefix(archive, kGameVariablesField)) return true;
    // Replace bumps the record's generation even when the payload lacks this field, so set
    // pointers taken earlier count as stale.
    archive.Read(readBlocks.Replace(), kReadBlocksField);
  } else if (variables.LoadByPrefix(archive, kSystemVariablesField)) {
    return true;
  }
  return false;
}

}  // namespace velmora
