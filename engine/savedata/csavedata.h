// The engine's save data: the save files and the replay records of the current game.
//
// Holds only what the engine needs so far: no file is read or written, and there are
// no records to clear. The save-data subsystem replaces it.
#pragma once

#include <string>

namespace velmora {

class CVelmora;

class CSaveData {
 public:
  explicit CSaveData(CVelmora*) {}

  // Reads a save file from the save folder; true on failure (here always).
  bool ReadSaveFile(const std::string&) { return true; }
  // Writes a slot save of the current game, with or without the backlog.
  void Save(const std::string&, bool) {}
  // Writes saveg.dat and system.dat; unless forced, only when a "g." variable changed.
  void SaveGlobalData(bool) {}
  // Empties the replay records of the current game.
  void ClearRecords() {}
};

}  // namespace velmora
