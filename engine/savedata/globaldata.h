// The payloads of the two global save files: saveg.dat (kind 'G': field 1 the
// already-read record, field 2 the "g." variables) and system.dat (kind 'X': field 1
// the "s." variables). Kept apart from the save-data object so that the readers can
// be tested and fuzzed without an engine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>

namespace velmora {

class CSerializer;
class CVelmoraVariables;

// Per script, the indices of the blocks executed at least once. The engine looks a
// script's set up on every block it runs, so it keeps a pointer to it: every change
// that may drop a set (clearing, replacing, reading a file) counts in Generation.
class ReadBlockRecord {
 public:
  using Sets = std::map<std::string, std::set<int32_t>>;

  ReadBlockRecord() = default;
  ReadBlockRecord(std::initializer_list<Sets::value_type> sets) : sets_(sets) {}
  ReadBlockRecord(const ReadBlockRecord& other) : sets_(other.sets_) {}
  ReadBlockRecord& operator=(const ReadBlockRecord& other) {
    Replace() = other.sets_;
    return *this;
  }

  // The set of `file`, added empty when missing; adding drops no other set.
  std::set<int32_t>& operator[](const std::string& file) { return sets_[file]; }
  void clear() { Replace().clear(); }
  bool empty() const { return sets_.empty(); }
  bool operator==(const ReadBlockRecord& other) const { return sets_ == other.sets_; }
  bool operator!=(const ReadBlockRecord& other) const { return sets_ != other.sets_; }

  const Sets& GetSets() const { return sets_; }
  // The sets, for a change that may drop some.
  Sets& Replace() {
    ++generation_;
    return sets_;
  }
  uint64_t Generation() const { return generation_; }

 private:
  Sets sets_;
  uint64_t generation_ = 0;
};

void WriteGameData(CSerializer& into, const ReadBlockRecord& readBlocks, const CVelmoraVariables& variables);
void WriteSystemData(CSerializer& into, const CVelmoraVariables& variables);

// True when the payload of a file of `kind` ('G' or 'X') is not whole: its id table or
// a field that is there runs past the end. ReadGlobalData reads nothing of such a file.
bool IsGlobalDataDamaged(char kind, const uint8_t* data, uint32_t size);

// Reads the payload of a file of `kind` ('G' or 'X'; any other kind holds nothing
// for them) into the record and the store. A field that the payload lacks leaves its
// values as they were. True, changing nothing, when a field that is there is not
// whole (a file cut short or damaged): a half-read record or store would pass for
// the player's data; so also when its variables alone pass a store's bounds
// (CVariables::kMostVariables, kMostBytes), which no store of the engine does.
bool ReadGlobalData(char kind, const uint8_t* data, uint32_t size, ReadBlockRecord& readBlocks,
                    CVelmoraVariables& variables);

}  // namespace velmora
