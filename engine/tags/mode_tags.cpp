// The play-mode tags: automatic mode, skipping, already-read tracking, hiding the
// message window and the backlog, and exec, which asks for them from the script.
#include <set>
#include <string>
#include <vector>

#include "classes/string/mbstring.h"
#include "classes/system/ctimer.h"
#include "engine/cvelmora.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// Splits a comma-separated parameter into its pieces, in order; the hide lists below turn them
// into sets, which drops duplicates.
std::vector<std::string> Pieces(const std::string& list) {
  std::vector<std::string> pieces;
  Split(list.c_str(), pieces, ",");
  return pieces;
}

// An icon of the current message layer: off without a path, else shown at the path.
void SetIcon(CVelmora::CIconInfo& icon, const std::string* path) {
  // Turning an icon off leaves its old path in place, so a later block with a path only overwrites
  // it.
  if (!path) {
    icon.enabled = false;
    return;
  }
  icon.enabled = true;
  icon.path = *path;
}

}  // namespace

// The icon and the allow switch are set on every call, so a block that leaves out layer turns the
// current layer's icon off, and one that leaves out allow still sets it to whatever ParamSwitch
// gives for a missing parameter.
void CVelmora::TagAutoMode(CScriptBlock& block, bool) {
  SetIcon(autoModeIcons[currentMessageLayerName], FindParam(block, "layer"));
  // The icon is noted per message layer, keyed by the name current at this block, so each layer
  // keeps its own icon in the save.
  NoteSettingEntry(kAutoModeIconsField, block, currentMessageLayerName);
  // The stop and sync settings change only when their parameter is given; otherwise the earlier
  // value and its noted block stay.
  if (FindParam(block, "stopbyclick")) {
    autoModeStopByClick = ParamSwitch(block, "stopbyclick");
    NoteSetting(kAutoModeStopByClickField, block);
  }
  if (FindParam(block, "stopbystop")) {
    autoModeStopByStop = ParamSwitch(block, "stopbystop");
    NoteSetting(kAutoModeStopByStopField, block);
  }
  if (const std::string* sounds = FindParam(block, "syncse")) {
    autoModeSyncSounds = Pieces(*sounds);
    NoteSetting(kAutoModeSyncSoundsField, block);
  }
  SetAutoModeAllowed(ParamSwitch(block, "allow"));
  NoteSetting(kAutoModeAllowedField, block);
}

// Like automode: allow is applied on every call, unread only when present.
void CVelmora::TagSkip(CScriptBlock& block, bool) {
  SetSkipAllowed(ParamSwitch(block, "allow"));
  NoteSetting(kSkipAllowedField, block);
  if (FindParam(block, "unread")) {
    skipUnread = ParamSwitch(block, "unread");
    NoteSetting(kSkipUnreadField, block);
  }
}

void CVelmora::TagAlreadyRead(CScriptBlock& block, bool) {
  trackAlreadyRead = ParamSwitch(block, "mode");
  NoteSetting(kTrackAlreadyReadField, block);
}

// A window list replaces the whole earlier set rather than adding to it.
void CVelmora::TagHide(CScriptBlock& block, bool) {
  hideEnabled = ParamSwitch(block, "allow");
  NoteSetting(kHideEnabledField, block);
  if (const std::string* window = FindParam(block, "window")) {
    const std::vector<std::string> pieces = Pieces(*window);
    hideLayers = std::set<std::string>(pieces.begin(), pieces.end());
    NoteSetting(kHideLayersField, block);
  }
}

void CVelmora::TagBacklog(CScriptBlock& block, bool) {
  backlogEnabled = ParamSwitch(block, "allow");
  NoteSetting(kBacklogEnabledField, block);
  if (FindParam(block, "includefont")) {
    backlogIncludeFont = ParamSwitch(block, "includefont");
    NoteSetting(kBacklogIncludeFontField, block);
  }
  // The name goes through AdmittedSettingName before it is stored, noted or used to create a
  // layer.
  if (const std::string* layer = FindParam(block, "messagelayer")) {
    backlogMessageLayer = AdmittedSettingName(kBacklogMessageLayerField, block, *layer);
    NoteSetting(kBacklogMessageLayerField, block);
    if (!stage->messageLayers.count(backlogMessageLayer)) {
      // Creating a message layer makes it current; the current one stays current.
      stage->AddMessageLayer(backlogMessageLayer, 0);
      stage->AddMessageLayer(currentMessageLayerName, 0);
    }
  }
  // Keyed by the current message layer, not by the backlog's own messagelayer.
  SetIcon(backlogIcons[currentMessageLayerName], FindParam(block, "layer"));
  NoteSettingEntry(kBacklogIconsField, block, currentMessageLayerName);
  if (const std::string* hide = FindParam(block, "hide")) {
    const std::vector<std::string> pieces = Pieces(*hide);
    backlogHideLayers = std::set<std::string>(pieces.begin(), pieces.end());
    NoteSetting(kBacklogHideLayersField, block);
  }
  // Clearing happens after all settings are taken, and only when clear is on.
  if (ParamOn(block, "clear")) backlog->Clear();
}

// A missing or unknown command does nothing; automode, skip and fullscreen act at once without
// waiting.
void CVelmora::TagExec(CScriptBlock& block, bool) {
  const std::string* command = FindParam(block, "command");
  if (!command) return;
  // The requests are taken by the next click wait or stop; the zero-length wait lets
  // the script go on at the next frame.
  bool* request = nullptr;
  if (*command == "rclick") {
    request = &rclickRequested;
  } else if (*command == "hide") {
    request = &hideRequested;
  } else if (*command == "backlog") {
    request = &backlogRequested;
  } else if (*command == "automode") {
    SetAutoMode(true, true);
  } else if (*command == "skip") {
    SetCommandSkip(!commandSkip, true);
  } else if (*command == "fullscreen") {
    ToggleFullscreen();
  }
  // Only rclick, hide and backlog set a request and enter the wait.
  if (!request) return;
  *request = true;
  SetState(WAIT);
  // The wait's end is the timer's current time, so it has already passed when next checked.
  caret.waitUntil = static_cast<int32_t>(CTimer::GetInstance()->GetTime());
}

}  // namespace velmora
