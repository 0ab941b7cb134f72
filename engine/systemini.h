// The settings: defaults first, then the section WINDOWS of system.ini, into the
// configuration store under names that begin with "ini.".
//
// A number or a switch (a number where any non-zero value is on, so a word such as
// "true" is off) keeps its value when its key is missing or empty; a text keeps its
// value only when its key is missing, so an empty value empties it.
#pragma once

#include <memory>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/ini/cini.h"

namespace velmora {

// Stores the defaults, reads "system.ini" (a plain file under the current folder
// first, then an entry of the archives) and applies its section WINDOWS. A missing
// file leaves the defaults; so does one that an engine writer made (writtenfiles.h),
// when no other is found.
void LoadSystemIni();

// Replaces each "ini." entry by the value of its key in `section`, as the rules say.
void ApplyIniKeys(CDynamicVariables& variables, const std::shared_ptr<CIni>& ini, const std::string& section);

}  // namespace velmora
