// A font file as a FreeType stream read through its descriptor, a piece at a time as
// FreeType asks, instead of mapped whole: a CJK font file is tens of megabytes, and a
// mapping would bring in the run of pages around each table lookup (about 2 MiB before
// the first line of text) where reads take only the bytes asked for.
//
// The last few blocks read are kept, so that drawing glyph after glyph, whose metrics
// and outlines FreeType reads in small pieces, costs few system calls.
#pragma once

#include <ft2build.h>
#include FT_SYSTEM_H

#include <string>

namespace velmora::platform {

// The stream of a font file for FT_Open_Face (FT_OPEN_STREAM); FreeType owns it from
// there on and frees it when the face goes or opening it fails. Null when the file
// cannot be opened or is no regular, non-empty file.
FT_Stream OpenFontFileStream(const std::string& path);

}  // namespace velmora::platform
