/*
 * Registers the var operations that ask the running engine or the system: clock, platform, screen,
 * message layer, layers, sounds, files and fonts. Those that store a group of variables gather
 * them in a CVarWrites and commit only after every gather succeeded, so a stop or a full store
 * leaves nothing half written. The file, font and date queries count a fixed weight before asking
 * and return without writing once the work ends. The lambdas capture the engine by reference, so
 * it must outlive the table.
 */
#include "engine/tags/var/enginequeries.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/file/cvelmorapackfile.h"
#include "classes/string/mbstring.h"
#include "classes/system/systemutil.h"
#include "engine/cmainwindow.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavefolderscope.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvaroperationtable.h"
#include "engine/tags/var/cvarwrites.h"
#include "platform/localtime/local_time.h"

namespace velmora {
namespace {

// The layer record of a display object under `prefix` ("name." or "name.key.").
bool AddLayerRecord(CVarWrites& writes, const std::string& prefix, const IDisplayObject& object) {
  // Ten numbers per object in this order; the && chain stops at the first refused gather, so the
  // remaining getters are not called.
  return writes.Number(prefix + "left", object.GetX()) && writes.Number(prefix + "top", object.GetY()) &&
         writes.Number(prefix + "width", object.GetWidth()) &&
         writes.Number(prefix + "height", object.GetHeight()) &&
         writes.Number(prefix + "alpha", object.GetAlpha()) &&
         writes.Number(prefix + "xscale", FixedToHundredths(object.GetXScale())) &&
         writes.Number(prefix + "yscale", FixedToHundredths(object.GetYScale())) &&
         writes.Number(prefix + "rotate", object.GetRotate()) &&
         writes.Number(prefix + "layermode", object.GetBlendMode()) &&
         writes.Number(prefix + "visible", object.IsVisible() ? 1 : 0);
}

void GetLayerInfo(CVelmora& engine, const CVarContext& context) {
  CVarWrites writes(context);
  const std::string prefix = context.Name() + ".";
  // With an id, only that node's record is stored, directly under "name."; an id that Find does
  // not return stores nothing.
  if (context.Has("id")) {
    std::shared_ptr<CLayerSet> node = engine.stage->root->Find(context.Text("id"));
    if (node && AddLayerRecord(writes, prefix, *node->GetDisplayObject())) writes.Commit();
    return;
  }
  CVelmoraLayer::NodeMap nodes;
  engine.stage->root->CollectLayers("", nodes);
  // Size is gathered first, but nothing, size included, is stored unless the whole loop finishes
  // and Commit runs.
  if (!writes.Number(prefix + "size", static_cast<int32_t>(nodes.size()))) return;
  // With name "a", style=map keys each entry by its layer path, as "a.<path>.id"; otherwise by
  // position, as "a.0.id", "a.1.id".
  const bool byPath = context.Has("style") && context.Text("style") == "map";
  int32_t counter = 0;
  for (const auto& [path, node] : nodes) {
    const std::string entry = prefix + (byPath ? path : ToString(counter)) + ".";
    // A refused gather returns without Commit, so none of the listing is stored.
    if (!writes.Text(entry + "id", path) || !AddLayerRecord(writes, entry, *node->GetDisplayObject())) return;
    ++counter;
  }
  writes.Commit();
}

void GetSoundInfo(CVelmora& engine, const CVarContext& context) {
  CVarWrites writes(context);
  const std::string& name = context.Name();
  if (context.Has("id")) {
    auto handle = engine.seHandles.find(context.Text("id"));
    // An unknown sound id still stores name.playing as 0, written directly rather than gathered.
    if (handle == engine.seHandles.end()) {
      context.SetNumber(name + ".playing", 0);
      return;
    }
    if (writes.Number(name + ".playing", engine.se->GetState(handle->second)) &&
        writes.Number(name + ".gain", engine.se->GetVolume(handle->second)))
      writes.Commit();
    return;
  }
  // Without an id, the BGM's state and the sound count come first, then each sound's id, state and
  // gain under "name.<index>.".
  if (!writes.Number(name + ".playing", engine.bgm->GetState(engine.bgmHandle)) ||
      !writes.Number(name + ".size", static_cast<int32_t>(engine.seHandles.size())))
    return;
  int32_t index = 0;
  for (const auto& [id, handle] : engine.seHandles) {
    const std::string entry = name + "." + ToString(index) + ".";
    if (!writes.Text(entry + "id", id) || !writes.Number(entry + "playing", engine.se->GetState(handle)) ||
        !writes.Number(entry + "gain", engine.se->GetVolume(handle)))
      return;
    ++index;
  }
  writes.Commit();
}

// Asking the system (the file system, fontconfig, the time zone) costs far more than
// the few variables the answer fills: each query counts what it costs before it asks.

void FileExist(const CVarContext& context) {
  if (!context.CountWork(WorkWeight::kFileQuery)) return;
  // A plain file is looked for in the save folder; archive entries count as well.
  // Before the first save the folder may not exist: staying in the game folder would
  // then find a file of the game's instead, so only an archive entry counts.
  std::optional<CSaveFolderScope> folder;
  // The scope is held only while the file is opened; reset below leaves it before the variable is
  // stored.
  if (context.Switch("save")) folder.emplace();
  const bool noSaveFolder = folder && !folder->Entered();
  CVelmoraPackFile file;
  // Open returns true when the file cannot be opened, so its result is the missing flag; a file
  // that opened is closed at once.
  bool missing = file.Open(context.Text("file").c_str());
  if (!missing) {
    // An empty pack path means a plain file, which without a save folder would be the game's own,
    // so it counts as missing.
    if (noSaveFolder && file.GetPackPath().empty()) missing = true;
    file.Close();
  }
  folder.reset();
  context.SetNumber(context.Name(), missing ? 0 : 1);
}

void FileUpdateTime(const CVarContext& context) {
  // SetFileUpdateTime is handed the destination itself, so the gate is asked first; when it
  // returns true, the noexist text is stored instead.
  if (!context.CountWork(WorkWeight::kFileQuery) || !context.MayWrite(context.Name())) return;
  if (context.Variables().SetFileUpdateTime(context.Name(), context.Text("file"), context.Text("format")))
    context.SetText(context.Name(), context.Text("noexist"));
}

void GetFont(const CVarContext& context) {
  if (!context.CountWork(WorkWeight::kFontListing)) return;
  std::vector<std::string> names;
  EnumFontNames(names, false, true, context.Switch("monospace"), true);
  const bool vertical = context.Switch("vertical");
  CVarWrites writes(context);
  int32_t count = 0;
  for (const std::string& font : names) {
    // Names starting with '@' are kept only when vertical is on, and the others only when it is
    // off; with vertical on, "@X" is listed and "X" skipped.
    if ((!font.empty() && font[0] == '@') != vertical) continue;
    if (!writes.Text(context.Name() + "." + ToString(count), font)) return;
    ++count;
  }
  // Size is gathered after the names, so it equals the number listed; nothing is committed unless
  // it too was gathered.
  if (writes.Number(context.Name() + ".size", count)) writes.Commit();
}

void Date(const CVarContext& context) {
  if (!context.CountWork(WorkWeight::kDateQuery)) return;
  // Year through second are stored as six variables together, or not at all.
  int year, month, day, hour, minute, second;
  GetLocalDateTime(year, month, day, hour, minute, second);
  CVarWrites writes(context);
  const std::string& name = context.Name();
  if (writes.Number(name + ".year", year) && writes.Number(name + ".month", month) &&
      writes.Number(name + ".day", day) && writes.Number(name + ".hour", hour) &&
      writes.Number(name + ".minute", minute) && writes.Number(name + ".second", second))
    writes.Commit();
}

void UnixTime(const CVarContext& context) {
  const int64_t now = platform::CalendarNow();
  // A time outside the 32-bit range stores -1 rather than a truncated value; one past 2147483647
  // gives -1.
  const bool fits = now >= std::numeric_limits<int32_t>::min() && now <= std::numeric_limits<int32_t>::max();
  context.SetNumber(context.Name(), fits ? static_cast<int32_t>(now) : -1);
}

}  // namespace

void AddEngineQueries(CVarOperationTable& table, CVelmora& engine) {
  table.Add("date", Date);
  table.Add("unixtime", UnixTime);
  // Scripts were written for one platform and compare against its name.
  table.Add("os", [](const CVarContext& context) { context.SetText(context.Name(), "windows"); });
  table.Add("screen_width", [&engine](const CVarContext& context) {
    context.SetNumber(context.Name(), engine.stage->GetWidth());
  });
  table.Add("screen_height", [&engine](const CVarContext& context) {
    context.SetNumber(context.Name(), engine.stage->GetHeight());
  });
  table.Add("fullscreen", [&engine](const CVarContext& context) {
    // No window counts as not fullscreen.
    const bool fullscreen = engine.stage->window && engine.stage->window->IsFullscreen();
    context.SetNumber(context.Name(), fullscreen ? 1 : 0);
  });
  table.Add("get_message_layer_width", [&engine](const CVarContext& context) {
    // With no current message layer, 0 is stored.
    CTextLayer* layer = engine.stage->currentMessageLayer.get();
    context.SetNumber(context.Name(), layer ? layer->GetTextWidth() : 0);
  });
  table.Add("get_message_layer_height", [&engine](const CVarContext& context) {
    CTextLayer* layer = engine.stage->currentMessageLayer.get();
    context.SetNumber(context.Name(), layer ? layer->GetTextHeight() : 0);
  });
  table.Add("get_layer_info", [&engine](const CVarContext& context) { GetLayerInfo(engine, context); });
  table.Add("get_sound_info", [&engine](const CVarContext& context) { GetSoundInfo(engine, context); });
  table.Add("file_exist", FileExist);
  table.Add("file_update_time", FileUpdateTime);
  table.Add("get_font", GetFont);
}

}  // namespace velmora
