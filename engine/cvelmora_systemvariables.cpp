// The system variables: facts about the engine that scripts read, and the volume
// settings that scripts write and the engine carries over to the sound managers.
#include <cstdio>
#include <cstring>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"

namespace velmora {
namespace {

constexpr int32_t kEngineVersion = 1619;
constexpr int32_t kMinimumSupportVersion = 1103;
constexpr int32_t kSaveDataVersion = 1000;

constexpr char kCopyright[] =
    "Velmora 1.619\n"
    "Copyright (C) the Velmora developers. All rights reserved.\n"
    "\n"
    "This program uses the following libraries:\n"
    "Lua 5.1 - Copyright (C) 1994-2012 Lua.org, PUC-Rio. MIT License.\n"
    "Boost - Boost Software License 1.0.\n"
    "SDL 2 - Copyright (C) 1997-2023 Sam Lantinga. zlib License.\n"
    "FreeType - Copyright (C) 1996-2023 The FreeType Project. FreeType License.\n"
    "libpng - Copyright (C) 1995-2023 The PNG Reference Library Authors. libpng License.\n"
    "zlib - Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler. zlib License.\n"
    "This software is based in part on the work of the Independent JPEG Group.\n"
    "Ogg Vorbis - Copyright (C) 2002-2020 Xiph.Org Foundation. BSD License.\n"
    "FFmpeg - Copyright (C) the FFmpeg developers. GNU LGPL 2.1 or later.\n";

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The compiler's date ("May  6 2013") and time ("07:24:14") in the layout of
// "Mon May  6 07:24:14 2013": the weekday is worked out, as the compiler gives none.
std::string BuildDate() {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  const char* date = __DATE__;
  int month = 1;
  for (int i = 0; i < 12; ++i) {
    if (std::strncmp(date, kMonths[i], 3) == 0) month = i + 1;
  }
  int day = 1;
  int year = 1970;
  std::sscanf(date + 3, "%d %d", &day, &year);
  const int64_t days = DaysFromCivil(year, month, day);
  const char* weekday = kWeekdays[((days % 7) + 7) % 7];
  std::vector<char> text(64);
  std::snprintf(text.data(), text.size(), "%s %s %2d %s %d", weekday, kMonths[month - 1], day, __TIME__,
                year);
  return text.data();
}

}  // namespace

void CVelmora::RegisterSystemVariables() {
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  variables->SetEngineInt("s.opengles2capable", settings->GetBool("OpenGLES2Capable") ? 1 : 0);
  variables->SetEngineInt("s.engineversion", kEngineVersion);
  variables->SetEngineInt("s.minimumsupportversion", kMinimumSupportVersion);
  variables->SetEngineInt("s.savedataversion", kSaveDataVersion);
  variables->SetEngineString("s.datapath", settings->GetString("GameDataPath"));
  variables->SetEngineString("s.savepath", settings->GetString("SaveDataPath"));
  variables->SetEngineString("s.copyright", kCopyright);
  variables->SetEngineInt("s.status.automode", 0);
  variables->SetEngineInt("s.status.commandskip", 0);
  variables->SetEngineInt("s.status.controlskip", 0);
  variables->SetEngineInt("s.status.alreadyread", 0);
  variables->SetEngineString("s.builddate", BuildDate());
  // A direction change before the registration is not reported.
  screenDirectionPrevious = screenDirection;
}

void CVelmora::ApplyVolumes() {
  // Asked every frame: the names are made once.
  static const std::string kBgmVolume = "s.bgmvol";
  static const std::string kSeVolume = "s.sevol";
  const int32_t bgmVolume = variables->GetInt(kBgmVolume);
  const int32_t seVolume = variables->GetInt(kSeVolume);
  if (bgm->GetMasterVolume() != bgmVolume) bgm->SetMasterVolume(bgmVolume);
  if (se->GetMasterVolume() != seVolume) se->SetMasterVolume(seVolume);
  // A movie's sound is heard at the effects' master volume.
  stage->video->SetVolume(se->GetMasterVolume());

  std::vector<std::string> stopped;
  for (const auto& [id, handle] : seHandles) {
    // A running fade owns the sound's volume until it ends.
    auto fade = seTweens.find(id);
    if (fade != seTweens.end() && IsTweenActive(fade->second)) continue;
    if (se->GetState(handle) == 0) {
      stopped.push_back(id);
      continue;
    }
    // Layer 0 is the tag's own volume and its fades; the gain setting is layer 1.
    CVariant* gain = variables->Find("s.segain." + id);
    if (!gain) continue;
    const int32_t value = gain->ToInt();
    if (se->GetVolumeLayer(handle, 1) != value) se->SetVolumeLayer(handle, 1, value);
  }
  for (const std::string& id : stopped) seHandles.erase(id);
}

}  // namespace velmora
