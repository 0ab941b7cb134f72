// The one check that every file the engine creates, replaces, renames or deletes passes:
// the writers of the file layer (CReplacingFile, CreateFileWithDirectories,
// RemoveGameFile, RenameGameFile, a download's file) ask it for every name they touch.
//
// Names come from scripts, which build them from variables that saves from elsewhere,
// HTTP replies and the player's input fill. So:
// - no writer touches code (codefiles.h), whoever names it: what a download, a copy, a
//   save or a screenshot brings never runs, nor does a deletion take a script away;
// - no writer touches the player's data (saveg.dat and system.dat of the save folder,
//   and the key that marks the player's saves) under a name that a "$" expression
//   chose. The engine's own writes of them pass, and so does a name the game's script
//   writes as it stands (an "erase all data" that deletes saveg.dat);
// - no writer touches the record of what writers made (writtenfiles.h), whoever names
//   it;
// - a name that a "$" expression chose touches only what writers made: an existing file
//   that is neither in that record nor a slot save (a file of the save folder that
//   begins as a save) is what the game shipped, and stays. A new file may be made by
//   such a name: the record keeps it from ever running.
// Names are compared as the file lookup reaches files (codefiles.h: ReachFile).
#pragma once

#include <string>

namespace velmora {

// Who chose a name that a writer is given.
enum class FileNamer {
  kEngine,      // the engine itself (its save files, the transfer's own names)
  kScript,      // a script, as it wrote the name
  kExpression,  // a "$" expression of a script (or a text that one made into a tag)
};

enum class FileWriteRefusal {
  kNone,
  kCode,        // the name reaches code
  kPlayerData,  // the name reaches the player's data, and an expression chose it
  kRecord,      // the name reaches the record of what writers made
  kShipped,     // an expression chose the name of an existing file that no writer made
  kUnrecorded,  // the record cannot be kept, and the write is not the engine's save
};

// Whether a writer may create, replace, rename or delete what `name` (engine form,
// relative to the current folder) reaches.
FileWriteRefusal JudgeFileWrite(const std::string& name, FileNamer namer);

// True when `name` reaches saveg.dat or system.dat of the save folder ("SaveDataPath",
// else the game folder), or the key of the player's saves.
bool IsPlayerDataFile(const std::string& name);

// True when what `name` reaches exists and is neither in the record of what writers made
// nor a slot save: a file the game shipped, which no name an expression chose touches.
bool IsUnwrittenFile(const std::string& name);

// Where the key that marks the player's saves lies (a Linux path; empty: nowhere).
void SetPlayerKeyPath(const std::string& nativePath);

}  // namespace velmora
