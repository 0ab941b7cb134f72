// What the slot-save target and the tool that writes its seeds share: the game the
// engine runs (a click wait for good, over layers, text, a glyph and a binding that a
// save may name), the slot file's name, and the eight bytes in front of its archive.
#pragma once

#include <string>

#include "classes/config/cdynamicvariables.h"
#include "platform/file/native_file.h"
#include "tests/fuzz/saved_text_state.h"

namespace velmora::fuzz {

inline const std::string kSlotFile = "slot.dat";
// "BOW", kind 'S', version 1000.
inline const std::string kSlotHeader = std::string("BOWS\xE8\x03\x00\x00", 8);

inline const std::string kSlotGame =
    kMarkLayers +
    "[glyph layer=mark left=1 top=2][scetween mode=init type=show param=alpha diff=255 time=50]\n"
    "[lyc id=pic width=6 height=5 color=80FF0000][lyprop id=pic left=3 top=4 alpha=200]\n"
    "[lytween id=pic param=left from=0 to=20 time=100 loop=-1]\n"
    "[lyevent id=pic type=click mode=init label=wait]\n"
    "[chgmsg id=side layered=1][print data=\x82\xa0][/chgmsg]\n"
    "*wait\n[print data=\x82\xa2][@]\n[jump label=wait]\n";

// The game folder, where the saves go too.
inline void UseGameFolderForSaves() {
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  const std::string folder = platform::GetCurrentDirectory();
  settings->Set("SaveDataPath", folder);
  settings->Set("GameDataPath", folder);
}

}  // namespace velmora::fuzz
