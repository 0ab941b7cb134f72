// What is code: a file that the engine runs, or that makes the engine and the game what
// they are. No file that an engine writer creates, replaces or deletes is ever one of
// them, whoever names it (filewrites.h), so that what a download or a save brings
// never runs.
//
// Code is, by the name of the file a name reaches, in whatever folder:
// - a scenario script: ".iet", any other extension that the game's scripts give a
//   script they name, and a script name they give without extension (which the engine
//   opens as it stands before it tries ".iet"), learned as the game's scripts compile;
// - Lua: ".lua", and the extension of every file the game's Lua includes;
// - an archive: ".pfs", a numbered part of an archive ("<archive>.000" to ".999"), and
//   the default archive, which is the program itself when no other archive is there;
//   the bare name of every archive the game shipped ("scenario" for scenario.pfs, which
//   the lookup takes before it, and a bare-named archive such as "data" itself) and the
//   numbered parts of that name ("scenario.001", "data.001"), learned at the start for
//   every ".pfs" of the game folder and every file there without extension that begins
//   as an archive does, and for every archive as the lookup takes it in (none that a
//   writer made: writtenfiles.h);
// - "tag.ini" and "system.ini";
// - the engine and its modules: the program file, the movie decoder and every native
//   library: ".so" (with its versions, ".so.1"), ".dll", and every module that the
//   game's callnative tags name.
// Names are compared as the file lookup reaches files: "\" as "/", the case of ASCII
// letters ignored, the name as it stands and, when it is a link, the file the link
// leads to. Trailing dots and spaces are dropped before the extension is taken, as a
// Windows lookup drops them, and a name ends at a NUL byte, as the system ends it.
// Does not: read a file to tell what it holds; a game's Lua that builds the name of a
// script or a library from a variable names what it chooses.
#pragma once

#include <string>

namespace velmora {

// True when `name` (engine form, relative to the current folder) reaches code, or
// would create it.
bool IsCodeFile(const std::string& name);
// The same for a Linux path as the system resolves it (absolute, without links).
bool IsCodePath(const std::string& nativePath);

// What the game's own scripts and Lua teach: a script name they give (its extension, or
// the name itself when it has none), a file their Lua includes, a native library they
// call. Names that a "$" expression makes are not given here. The engine forgets what it
// learned when it is made afresh.
void LearnScriptName(const std::string& name);
void LearnLuaFileName(const std::string& name);
void LearnLibraryName(const std::string& name);
// An archive the game shipped (engine form, as the lookup loaded it): its bare name and
// the numbered parts of that name become code.
void LearnArchiveName(const std::string& archive);
// Learns every archive of the game folder ("GameDataPath", else the current folder) that
// no writer made (a ".pfs", or a file without extension that begins as an archive), and
// every archive the lookup holds that no writer made: the names a folder archive is
// reached by are code before any script names them.
void LearnShippedArchives();
void ForgetLearnedCodeNames();

// The files a name (engine form, relative to the current folder) reaches, as Linux
// paths: the entry the name stands for, its folders resolved by the system and its
// last part matched as the lookup matches it; and the file the entry leads to, which is
// the entry itself unless it is a link (empty for a link that leads nowhere).
struct ReachedFile {
  std::string entry;
  std::string target;
};
ReachedFile ReachFile(const std::string& name);

}  // namespace velmora
