// Special folders: stands in for the shell's special-folder service (CSIDL values).
//
// Offers the folder of a CSIDL value as a Linux path, from the XDG base directories
// ($XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_CACHE_HOME) and the XDG user directories
// ($XDG_CONFIG_HOME/user-dirs.dirs), with their standard defaults under $HOME. The
// table in special_folders.cpp says which value maps to which folder. The kinds that
// Windows shares among all users map to the user's own folder: a Linux desktop has no
// shared folder every user may write to, and games keep their save data there.
// Does not: create the folder; resolve the Windows, system and program folders or any
// value outside the table (those give the empty path).
#pragma once

#include <string>

namespace velmora::platform {

// The folder of a CSIDL value (Linux form, no trailing "/"); empty when the value has
// no counterpart here or the home folder is unknown.
std::string GetSpecialFolder(int csidl);

// The user's own data folder ($XDG_DATA_HOME, else ~/.local/share; Linux form, no
// trailing "/"), where programs keep what belongs to the user rather than to a game;
// empty when the home folder is unknown.
std::string GetUserDataFolder();

}  // namespace velmora::platform
