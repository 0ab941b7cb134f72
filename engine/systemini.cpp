/*
 * Fills the configuration store's "ini." entries from one table. LoadSystemIni first stores each
 * default from the table, then reads system.ini through a pack file opened for code and parses it.
 * ApplyIniKeys then overwrites each entry from the WINDOWS section, passing the stored value as
 * the fallback, so a missing key keeps its default. Both steps walk the same table, so a new
 * setting needs only a new row.
 */
#include "engine/systemini.h"

#include <cstdint>

#include "classes/file/cvelmorapackfile.h"
#include "classes/file/writtencodenotes.h"

namespace velmora {
namespace {

// How a key is read and stored: a number, a number stored as a boolean, or a text.
enum class Kind { kInteger, kSwitch, kText };

struct Setting {
  const char* key;
  const char* name;
  Kind kind;
  // When false, StoreDefaults leaves the entry unset, yet ApplyIniKeys still stores one, with the
  // store's current integer as the fallback.
  bool hasDefault;
  int32_t number;  // default of an integer or a switch
  // Default of a text setting; null for the other kinds.
  const char* text;
};

// In the order the keys are applied.
const Setting kSettings[] = {
    {"WIDTH", "ini.Width", Kind::kInteger, true, 800, nullptr},
    {"HEIGHT", "ini.Height", Kind::kInteger, true, 600, nullptr},
    {"SIDECUT", "ini.SideCut", Kind::kSwitch, true, 0, nullptr},
    {"SIDE_PICTURE", "ini.SidePicture", Kind::kText, true, 0, ""},
    {"SURFACE_CACHE_SIZE", "ini.SurfaceCacheSize", Kind::kInteger, true, 0, nullptr},
    // Stored for games that name it; nothing reads it, and it has no default.
    {"FONT_CACHE_SIZE", "ini.FontCacheSize", Kind::kInteger, false, 0, nullptr},
    {"BOOT", "ini.Boot", Kind::kText, true, 0, "main.iet"},
    {"CHARSET", "ini.Charset", Kind::kText, true, 0, "Shift_JIS"},
    {"DEBUG_MODE", "ini.DebugMode", Kind::kInteger, true, 0, nullptr},
    {"DEBUG_LEVEL", "ini.DebugLevel", Kind::kInteger, true, 0, nullptr},
    {"DEBUG_SERVER", "ini.DebugServer", Kind::kInteger, true, 0, nullptr},
    {"SCREEN_SAVER", "ini.ScreenSaver", Kind::kSwitch, true, 0, nullptr},
    {"SCREEN_SAVER_TITLE", "ini.ScreenSaverTitle", Kind::kText, true, 0, ""},
    {"SAVEPATH", "ini.SavePath", Kind::kText, true, 0, ""},
    {"SAVEPATH_CSIDL", "ini.SavePathCSIDL", Kind::kInteger, true, -1, nullptr},
    {"FRAMELESS", "ini.Frameless", Kind::kSwitch, true, 0, nullptr},
    {"RESIZABLE", "ini.Resizable", Kind::kSwitch, true, 0, nullptr},
    {"FIXED_ASPECT_RATIO", "ini.FixedAspectRatio", Kind::kSwitch, true, 0, nullptr},
    {"FORCE_SOFTWARE_RENDER", "ini.ForceSoftwareRender", Kind::kSwitch, true, 0, nullptr},
};

void StoreDefaults(CDynamicVariables& variables) {
  for (const Setting& setting : kSettings) {
    if (!setting.hasDefault) continue;
    switch (setting.kind) {
      case Kind::kInteger:
        variables.Set(setting.name, setting.number);
        break;
      case Kind::kSwitch:
        // A switch's default is stored as a boolean; any non-zero number counts as on.
        variables.Set(setting.name, setting.number != 0);
        break;
      case Kind::kText:
        variables.Set(setting.name, setting.text);
        break;
    }
  }
}

}  // namespace

void ApplyIniKeys(CDynamicVariables& variables, const std::shared_ptr<CIni>& ini,
                  const std::string& section) {
  // Without a parsed file nothing changes, so the defaults stand.
  if (!ini) return;
  const char* sectionName = section.c_str();
  for (const Setting& setting : kSettings) {
    switch (setting.kind) {
      case Kind::kInteger:
        // The stored value is the fallback: with no WIDTH key, ini.Width stays at its default of
        // 800.
        variables.Set(setting.name, ini->GetInt(sectionName, setting.key, variables.GetInt(setting.name)));
        break;
      case Kind::kSwitch:
        variables.Set(setting.name,
                      ini->GetInt(sectionName, setting.key, variables.GetBool(setting.name) ? 1 : 0) != 0);
        break;
      case Kind::kText:
        variables.Set(setting.name,
                      ini->GetString(sectionName, setting.key, variables.GetString(setting.name)));
        break;
    }
  }
}

void LoadSystemIni() {
  CDynamicVariables* variables = CDynamicVariables::GetInstance();
  StoreDefaults(*variables);
  auto ini = std::make_shared<CIni>();
  CVelmoraPackFile file;
  // The settings make the game what it is: a file an engine writer made is none of them.
  file.SetPurpose(CPackFile::Purpose::kCode);
  // Open returns true when no file is had, so the else branch is the one that reads.
  if (file.Open("system.ini")) {
    // Told once the engine's log exists.
    if (file.PassedOverWrittenFile()) NoteWrittenCodeRefused("system.ini");
  } else {
    int32_t size = file.GetSize();
    // An empty file is not parsed; the ini stays empty and every default holds.
    if (size > 0) {
      std::string text(static_cast<size_t>(size), '\0');
      // Shrunk to the bytes actually read, so a short read leaves no trailing zeros in the text.
      text.resize(file.Read(text.data(), static_cast<uint32_t>(size)));
      ini->Parse(text.c_str());
    }
    file.Close();
  }
  // Runs even when nothing was read; every key then falls back to its stored value, leaving the
  // defaults.
  ApplyIniKeys(*variables, ini, "WINDOWS");
}

}  // namespace velmora
