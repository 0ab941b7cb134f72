// Reads a whole game file, found as a plain file or inside the pack archives, for
// the compiler: script texts and "tag.ini". Both are code: a file that an engine writer
// made (writtenfiles.h) is passed over to the lookup's next candidate, and where none is
// left the name is missing, and noted for the log (writtencodenotes.h).
#pragma once

#include <string>

namespace velmora {

// True when the file cannot be opened; `bytes` is then left empty.
bool ReadScriptSource(const std::string& name, std::string& bytes);

enum class ScriptLookup {
  kFound,    // `name` names the script found, and `text` holds it
  kMissing,  // no file opens under the name, with ".iet" or without (or only files a
             // writer made)
  kRefused,  // what the name leads to is no script of the game's
};

// Finds the script `name`, else `name` + ".iet" (which then replaces `name`), as the
// engine compiles scripts: a name is opened only when it is one of the game's script
// names (IsGameScriptName), checked as it is opened, ".iet" added; and a file that
// begins with a save file's header is a save, never a script, whatever its name.
ScriptLookup FindScriptSource(std::string& name, std::string& text);

}  // namespace velmora
