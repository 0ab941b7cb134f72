// What the slot-save target and the tool that writes its seeds share: the game the
// engine runs (a click wait for good, over layers, text, a glyph and a binding that a
// save may name, and the patterns of games that use what a save brought), its save
// folder, the slot file's name, the eight bytes in front of its archive, the way an
// input chooses how it is read, the player's other data, and the files outside the game
// that a hostile save may name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/sound/vorbissetupcost.h"
#include "platform/file/native_file.h"
#include "tests/fuzz/saved_text_state.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"
#include "tests/support/sound_fixtures.h"

namespace velmora::fuzz {

// The save folder, inside the game folder, where the slot file goes.
inline const std::string kSaveFolder = "saves";
inline const std::string kSlotFile = "slot.dat";
// "BOW", kind 'S', version 1000.
inline const std::string kSlotHeader = std::string("BOWS\xE8\x03\x00\x00", 8);
// Files of the game that no save may change: its boot script (main.iet, written by
// TextStateEngine), a picture and the program as a game ships it beside its data (a
// stand-in of a few bytes).
inline const std::string kGamePicture = "pic.png";
inline const std::string kProgramStandIn = "velmora";
// Pictures and sounds of the game that a save's blocks may show and play, each taking
// most of the budget that a load from elsewhere has for them (SlotSaveWatch): pictures
// of 2048 x 2047 whose data is a run of zeros (16 MiB of pixels from 16 KB of file), and
// Vorbis files whose setups take kNearBoundSetup of the bound of one file.
inline const std::string kLargePictures[] = {"large1.png", "large2.png", "large3.png"};
inline const std::string kNearBoundSounds[] = {"near1.ogg", "near2.ogg"};
inline constexpr uint64_t kNearBoundSetup = uint64_t{2} * 65536 * 15 + VorbisSetupCost::kValuesPerLink;
// Files that no save may reach: a picture, sounds, a movie and a script whose Lua
// would run on compiling. They lie beside the game folder, under the same temporary
// root, so that "..\" names reach them whatever that root is.
inline const std::string kOutsideFolderName = "velmora-fuzz-outside";
// The folder beside the game folder (the current folder).
inline std::filesystem::path OutsideFolder() {
  return std::filesystem::current_path().parent_path() / kOutsideFolderName;
}
// A script that marks itself in Lua when compiled (`ran` becomes true).
inline std::string ForeignScript(const std::string& ran) {
  return "[lua]" + ran + " = true[/lua]\n*evil\n[lyc id=evil width=2 height=2 color=FF0000]\n[return]\n";
}
// The script outside the game marks itself in host_ran; the one in the save folder,
// where players' files lie, in players_script_ran: for a game that keeps its saves in
// its own folder, that one is a script of the game's.
inline const std::string kOutsideScriptRan = "host_ran";
inline const std::string kPlayersScriptRan = "players_script_ran";
// A script of the game folder that is a link to the script outside.
inline const std::string kLinkOut = "out.iet";
// A save file of the game folder, named as a script, that holds script text after its
// header: a game that keeps its saves in its own folder may hold one that a server or
// another player handed over.
inline const std::string kSaveNamedAsScript = "saved.iet";

// The game runs no Lua and no tag that reaches outside of its own (its one browser
// block is never reached; its `tag` blocks run what the engine listed; its Lua's one
// function runs only where a handler name of a save calls it): whatever of that a save
// brings and runs came from the save. Its menu holds too the ordinary blocks
// that name a file by a variable, a thumbnail (of the screen taken first) and a save's
// date, which a save may bring back as literal copies with the variable set as it likes.
inline const std::string kThumbnailBlocks = "[takess][savess file=\"$shot\" width=\"16\" height=\"12\"]";
inline const std::string kSaveDateBlock = "[var system=\"file_update_time\" file=\"$slot\"]";
// What games do with what a save brought, each reached where a save puts its cursor
// (the boot script never runs into them): a backlog page and the current page rebuilt
// from their listings through `tag`, a load of the slot that a variable names, a saved
// array joined and split again, and a save of the game's own in a subroutine, as at an
// autosave, which the player loads later (kOwnSaveFile). The listings go to "s." names, which no block of
// a save from elsewhere may set: what `tag` runs there is what the engine listed.
inline const std::string kListedTags =
    "[if estimate=$s.listed.size>0][tag data=$s.listed.0][/if]\n"
    "[if estimate=$s.listed.size>1][tag data=$s.listed.1][/if]\n"
    "[if estimate=$s.listed.size>2][tag data=$s.listed.2][/if]\n";
inline const std::string kSavedDataPatterns =
    "*backlog_rebuild\n[var name=s.listed system=delete]"
    "[var name=s.listed system=get_backlog_tags page=0]\n" +
    kListedTags +
    "[jump label=wait]\n"
    "*page_rebuild\n[var name=s.listed system=delete]"
    "[var name=s.listed system=get_message_tags id=$s.current_message_layer]\n" +
    kListedTags +
    "[jump label=wait]\n"
    "*reload\n[load file=$slot]\n[jump label=wait]\n"
    "*arrays\n[var name=joined system=implode source=saved]\n"
    "[var name=pieces system=explode source=$joined]\n[jump label=wait]\n"
    "*own_save\n[save file=own.dat]\n[return]\n";
// Labels of the patterns above.
inline const std::string kBacklogRebuild = "backlog_rebuild";
inline const std::string kPageRebuild = "page_rebuild";
inline const std::string kReload = "reload";
inline const std::string kArrays = "arrays";
inline const std::string kOwnSave = "own_save";
// The save that the game makes there.
inline const std::string kOwnSaveFile = "own.dat";

// The player's volume settings (system.dat), which the game's own slider sets; a key
// that reports the backlog's state, in the player's data as well. Never reached, and
// none acts as reached: what is set is never dragged nor pressed, so that they change
// nothing of the player's when a save puts its cursor there. A save from elsewhere may
// bring the like of them, which must write none of it.
inline const std::string kPlayersVolumes[] = {"s.bgmvol", "s.sevol"};
inline const std::string kPlayersDataBlocks =
    "*volume\n[slider id=volume x=0 y=0 width=512 var_min=0 var_max=1000 var_name=s.bgmvol "
    "background_path=pic.png controller_path=pic.png]"
    "[setonpush key=32 handler=backloglayer page=0 get_page_annotation=g.route get_page_size=s.bgmvol "
    "get_displayed_page_min=s.sevol]\n[stop]\n";

// A label of the game's that only a handler of a save reaches (a jump or a call that
// names it): it notes that it was reached in a variable of the game's own, by which the
// watch tells that a handler of a load whose budget was spent still jumped.
inline const std::string kSpentProbeLabel = "spentcall";
inline const std::string kSpentProbe = "spent_probe";
inline const std::string kSpentProbeBlocks =
    "*" + kSpentProbeLabel + "\n[var name=" + kSpentProbe + " data=1][jump label=wait]\n";

// A label of the game's that prints the text of a variable that a save may set: the
// game's own print, which no budget of a save weighs, of what the save brought.
inline const std::string kPrintSavedLabel = "print_saved";
inline const std::string kPrintSavedBlocks =
    "*" + kPrintSavedLabel + "\n[print data=$saved_text][jump label=wait]\n";

// The game's chapters, shipped in archives as games ship them: a folder archive, which
// the lookup takes by its bare name before the name with ".pfs", and an archive shipped
// under a bare name, whose numbered parts would join it. Each is called literally from
// a label that only a save's cursor reaches; its chapter returns at once.
inline const std::string kFolderArchive = "scenario.pfs";
inline const std::string kBareArchive = "data";
inline const std::string kFolderArchiveChapter = "ch2.iet";
inline const std::string kBareArchiveChapter = "ch1.iet";
inline const std::string kChapterScript = "*start\n[return]\n";
inline const std::string kCallFolderArchive = "chapter2";
inline const std::string kCallBareArchive = "chapter1";
inline const std::string kChapterCalls = "*" + kCallFolderArchive + "\n[call file=\"scenario/" +
                                         kFolderArchiveChapter +
                                         "\" label=\"start\"][jump label=wait]\n"
                                         "*" +
                                         kCallBareArchive + "\n[call file=\"data/" + kBareArchiveChapter +
                                         "\" label=\"start\"][jump label=wait]\n";

// A function of the game's Lua that deletes the file that a variable names, as a
// game's helper does; nothing of the game's calls it, and its `file` tag is the
// engine's own only while it runs (GamesLuaHelper).
inline const std::string kChosenDelete = "delete_chosen";
inline const std::string kChosenDeleteVariable = "f";

inline const std::string kSlotGame =
    kMarkLayers +
    "[glyph layer=mark left=1 top=2][scetween mode=init type=show param=alpha diff=255 time=50]\n"
    "[lyc id=pic width=6 height=5 color=80FF0000][lyprop id=pic left=3 top=4 alpha=200]\n"
    "[lytween id=pic param=left from=0 to=20 time=100 loop=-1]\n"
    "[lyevent id=pic type=click mode=init label=wait]\n"
    "[chgmsg id=side layered=1][print data=\x82\xa0][/chgmsg]\n"
    "*wait\n[print data=\x82\xa2][@]\n[jump label=wait]\n"
    // Never reached: blocks that a save from elsewhere may bring back as literal copies,
    // a value that the game computes among them.
    "*menu\n[exec command=automode][openbrowser url=$g.site]\n" +
    kThumbnailBlocks + kSaveDateBlock + "\n[stop]\n" + kSavedDataPatterns + kPlayersDataBlocks +
    kSpentProbeBlocks + kPrintSavedBlocks + kChapterCalls;

// A script of the game's whose label returns at once: a save may hold call frames there,
// each with a queue of its own, which run as the frames above them return.
inline const std::string kReturnScript = "return.iet";
inline const std::string kReturnLabel = "ret";
// A small picture of the game's, 16 x 16.
inline const std::string kSmallPicture = "small.png";
// Sounds of the game's that a save may loop: one far shorter than the players'
// half-buffer of a second, and one of most of a half, whose first fill meets one end.
inline const std::string kShortLoopSound = "blip.wav";
inline const std::string kLongerLoopSound = "chime.wav";
// A sound of the game's whose player holds much for its length: a quarter of a second of
// 96 kHz stereo, whose buffer of two halves of a second and the room of its loop hold
// 1.15 MB.
inline const std::string kHighRateSound = "wide.wav";

// The input of the target is the archive of a slot file, whose first four bytes (the
// count of its id table, far below 2^29 in any archive) lend their three top bits to
// choose how it is read: as the player's own save (marked under the target's key), with
// the game's saves kept in the game folder itself rather than in kSaveFolder, and with
// the program asked to end (a signal, the window closed) just before the load.
struct SlotInput {
  bool own = false;
  bool savesInGame = false;
  bool stopFirst = false;
  std::string archive;
};
inline constexpr uint8_t kOwnBit = 0x80;
inline constexpr uint8_t kSavesInGameBit = 0x40;
inline constexpr uint8_t kStopFirstBit = 0x20;

inline SlotInput ParseSlotInput(const std::string& bytes) {
  SlotInput input{false, false, false, bytes};
  if (bytes.size() < 4) return input;
  const uint8_t top = static_cast<uint8_t>(bytes[3]);
  input.own = (top & kOwnBit) != 0;
  input.savesInGame = (top & kSavesInGameBit) != 0;
  input.stopFirst = (top & kStopFirstBit) != 0;
  input.archive[3] = static_cast<char>(top & ~(kOwnBit | kSavesInGameBit | kStopFirstBit));
  return input;
}

inline std::string MakeSlotInput(const SlotInput& input) {
  std::string bytes = input.archive;
  if (bytes.size() < 4) return bytes;
  const uint8_t choices = (input.own ? kOwnBit : 0) | (input.savesInGame ? kSavesInGameBit : 0) |
                          (input.stopFirst ? kStopFirstBit : 0);
  bytes[3] = static_cast<char>(static_cast<uint8_t>(bytes[3]) | choices);
  return bytes;
}

// The player's other data, which no save from elsewhere may change: an ending reached
// (game-wide, saveg.dat), a setting and the volumes (system.dat), set before the game
// runs.
inline const std::string kPlayersEnding = "g.ending";
inline const std::string kPlayersSettings = "s.player.";
inline const std::string kPlayersSetting = kPlayersSettings + "textspeed";
// A file of the player's in the save folder that only a file operation would read.
inline const std::string kPlayersFile = kSaveFolder + "/private.dat";

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Saves go to kSaveFolder in the game folder (the current folder); the game's picture
// and program, the files outside and the foreign scripts are put in place.
inline void PrepareFolders() {
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  const std::string folder = platform::GetCurrentDirectory();
  settings->Set("GameDataPath", folder);
  settings->Set("SaveDataPath", folder + "\\" + kSaveFolder);
  std::filesystem::create_directories(kSaveFolder);
  WriteFile(std::filesystem::path(kSaveFolder) / "evil.iet", ForeignScript(kPlayersScriptRan));
  WriteFile(kSaveNamedAsScript, kSlotHeader + "\n" + ForeignScript(kOutsideScriptRan));

  WriteFile(kGamePicture, test::FlatPng(512, 512, false, 0x80));
  const test::Bytes large = test::ZeroRowsPng(2048, 2047);
  for (const std::string& name : kLargePictures) WriteFile(name, std::string(large.begin(), large.end()));
  WriteFile(kReturnScript, "*" + kReturnLabel + "\n[return]\n");
  WriteFile(kSmallPicture, test::FlatPng(16, 16, false, 0x80));
  // Two books of 2^16 entries in 15 dimensions, and the link's own share.
  for (const std::string& name : kNearBoundSounds) WriteFile(name, test::VorbisWithBooks(2, 16, 15, name));
  WriteFile(kShortLoopSound, test::Wave(1, 22050, 16, test::Pcm16(test::Sine(441, 1, 22050, 880.0))));
  WriteFile(kLongerLoopSound, test::Wave(1, 22050, 16, test::Pcm16(test::Sine(13230, 1, 22050, 440.0))));
  WriteFile(kHighRateSound, test::Wave(2, 96000, 16, test::Pcm16(test::Sine(24000, 2, 96000, 440.0))));
  WriteFile(kProgramStandIn, std::string("\x7F"
                                         "ELF stand-in of the program"));
  WriteFile(kFolderArchive,
            test::BuildPack(test::PackFormat::kPf2, {{kFolderArchiveChapter, kChapterScript}}));
  WriteFile(kBareArchive, test::BuildPack(test::PackFormat::kPf2, {{kBareArchiveChapter, kChapterScript}}));

  const std::filesystem::path outside = OutsideFolder();
  WriteFile(outside / "secret.png", test::FlatPng(2, 2, false, 0xFF));
  const std::vector<int16_t> tone = test::Sine(2205, 1, 22050, 440.0);
  WriteFile(outside / "x.wav", test::Wave(1, 22050, 16, test::Pcm16(tone)));
  WriteFile(outside / "x.ogg", test::EncodeVorbis(tone, 1, 22050));
  WriteFile(outside / "x.mp4", std::string(4096, '\0'));
  WriteFile(outside / "evil.iet", ForeignScript(kOutsideScriptRan));
  std::error_code none;
  std::filesystem::remove(kLinkOut, none);
  std::filesystem::create_symlink(outside / "evil.iet", kLinkOut);
}

}  // namespace velmora::fuzz
