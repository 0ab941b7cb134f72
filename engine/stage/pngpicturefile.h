// Whether savess may put its picture where a file of that name already is. Games name
// their thumbnails by variables, and saves set variables: a name that a save chose
// could otherwise turn the game's scripts, settings or program into pictures.
#pragma once

#include <string>

namespace velmora {

// True when the file `name` (taken in the current folder) holds something that no
// screenshot may replace: a file that is not empty and does not begin with the eight
// bytes that open every PNG picture, or one that cannot be read (nor anything that is
// not a regular file). Nothing there, an empty file or a PNG picture hold nothing of
// the kind; a folder is left to the write, which fails on it.
bool HoldsOtherThanAPngPicture(const std::string& name);

}  // namespace velmora
