// The payloads of the two global save files: saveg.dat (kind 'G': field 1 the
// already-read record, field 2 the "g." variables) and system.dat (kind 'X': field 1
// the "s." variables). Kept apart from the save-data object so that the readers can
// be tested and fuzzed without an engine.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace velmora {

class CSerializer;
class CVelmoraVariables;

// Per script, the indices of the blocks executed at least once.
using ReadBlockRecord = std::map<std::string, std::set<int32_t>>;

void WriteGameData(CSerializer& into, const ReadBlockRecord& readBlocks, const CVelmoraVariables& variables);
void WriteSystemData(CSerializer& into, const CVelmoraVariables& variables);

// Reads the payload of a file of `kind` ('G' or 'X'; any other kind holds nothing
// for them) into the record and the store. A field that the payload lacks leaves its
// values as they were. True, changing nothing, when a field that is there is not
// whole (a file cut short or damaged): a half-read record or store would pass for
// the player's data.
bool ReadGlobalData(char kind, const uint8_t* data, uint32_t size, ReadBlockRecord& readBlocks,
                    CVelmoraVariables& variables);

}  // namespace velmora
