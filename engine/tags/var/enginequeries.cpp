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
#include "platform/localtime/local_time.h"

namespace velmora {
namespace {

// The layer record of a display object under `prefix` ("name." or "name.key.").
void StoreLayerRecord(CVelmoraVariables& variables, const std::string& prefix, const IDisplayObject& object) {
  variables.SetInt(prefix + "left", object.GetX());
  variables.SetInt(prefix + "top", object.GetY());
  variables.SetInt(prefix + "width", object.GetWidth());
  variables.SetInt(prefix + "height", object.GetHeight());
  variables.SetInt(prefix + "alpha", object.GetAlpha());
  variables.SetInt(prefix + "xscale", FixedToHundredths(object.GetXScale()));
  variables.SetInt(prefix + "yscale", FixedToHundredths(object.GetYScale()));
  variables.SetInt(prefix + "rotate", object.GetRotate());
  variables.SetInt(prefix + "layermode", object.GetBlendMode());
  variables.SetInt(prefix + "visible", object.IsVisible() ? 1 : 0);
}

void GetLayerInfo(CVelmora& engine, const CVarContext& context) {
  CVelmoraVariables& variables = context.Variables();
  const std::string prefix = context.Name() + ".";
  if (context.Has("id")) {
    std::shared_ptr<CLayerSet> node = engine.stage->root->Find(context.Text("id"));
    if (node) StoreLayerRecord(variables, prefix, *node->GetDisplayObject());
    return;
  }
  CVelmoraLayer::NodeMap nodes;
  engine.stage->root->CollectLayers("", nodes);
  variables.SetInt(prefix + "size", static_cast<int32_t>(nodes.size()));
  const bool byPath = context.Has("style") && context.Text("style") == "map";
  int32_t counter = 0;
  for (const auto& [path, node] : nodes) {
    const std::string entry = prefix + (byPath ? path : ToString(counter)) + ".";
    variables.SetString(entry + "id", path);
    StoreLayerRecord(variables, entry, *node->GetDisplayObject());
    ++counter;
  }
}

void GetSoundInfo(CVelmora& engine, const CVarContext& context) {
  CVelmoraVariables& variables = context.Variables();
  const std::string& name = context.Name();
  if (context.Has("id")) {
    auto handle = engine.seHandles.find(context.Text("id"));
    if (handle == engine.seHandles.end()) {
      variables.SetInt(name + ".playing", 0);
      return;
    }
    variables.SetInt(name + ".playing", engine.se->GetState(handle->second));
    variables.SetInt(name + ".gain", engine.se->GetVolume(handle->second));
    return;
  }
  variables.SetInt(name + ".playing", engine.bgm->GetState(engine.bgmHandle));
  variables.SetInt(name + ".size", static_cast<int32_t>(engine.seHandles.size()));
  int32_t index = 0;
  for (const auto& [id, handle] : engine.seHandles) {
    const std::string entry = name + "." + ToString(index) + ".";
    variables.SetString(entry + "id", id);
    variables.SetInt(entry + "playing", engine.se->GetState(handle));
    variables.SetInt(entry + "gain", engine.se->GetVolume(handle));
    ++index;
  }
}

void FileExist(const CVarContext& context) {
  // A plain file is looked for in the save folder; archive entries count as well.
  // Before the first save the folder may not exist: staying in the game folder would
  // then find a file of the game's instead, so only an archive entry counts.
  std::optional<CSaveFolderScope> folder;
  if (context.Switch("save")) folder.emplace();
  const bool noSaveFolder = folder && !folder->Entered();
  CVelmoraPackFile file;
  bool missing = file.Open(context.Text("file").c_str());
  if (!missing) {
    if (noSaveFolder && file.GetPackPath().empty()) missing = true;
    file.Close();
  }
  folder.reset();
  context.Variables().SetInt(context.Name(), missing ? 0 : 1);
}

void FileUpdateTime(const CVarContext& context) {
  CVelmoraVariables& variables = context.Variables();
  if (variables.SetFileUpdateTime(context.Name(), context.Text("file"), context.Text("format")))
    variables.SetString(context.Name(), context.Text("noexist"));
}

void GetFont(const CVarContext& context) {
  std::vector<std::string> names;
  EnumFontNames(names, false, true, context.Switch("monospace"), true);
  const bool vertical = context.Switch("vertical");
  CVelmoraVariables& variables = context.Variables();
  int32_t count = 0;
  for (const std::string& font : names) {
    if ((!font.empty() && font[0] == '@') != vertical) continue;
    variables.SetString(context.Name() + "." + ToString(count), font);
    ++count;
  }
  variables.SetInt(context.Name() + ".size", count);
}

void Date(const CVarContext& context) {
  int year, month, day, hour, minute, second;
  GetLocalDateTime(year, month, day, hour, minute, second);
  CVelmoraVariables& variables = context.Variables();
  const std::string& name = context.Name();
  variables.SetInt(name + ".year", year);
  variables.SetInt(name + ".month", month);
  variables.SetInt(name + ".day", day);
  variables.SetInt(name + ".hour", hour);
  variables.SetInt(name + ".minute", minute);
  variables.SetInt(name + ".second", second);
}

void UnixTime(const CVarContext& context) {
  const int64_t now = platform::CalendarNow();
  const bool fits = now >= std::numeric_limits<int32_t>::min() && now <= std::numeric_limits<int32_t>::max();
  context.Variables().SetInt(context.Name(), fits ? static_cast<int32_t>(now) : -1);
}

}  // namespace

void AddEngineQueries(CVarOperationTable& table, CVelmora& engine) {
  table.Add("date", Date);
  table.Add("unixtime", UnixTime);
  // Scripts were written for one platform and compare against its name.
  table.Add("os",
            [](const CVarContext& context) { context.Variables().SetString(context.Name(), "windows"); });
  table.Add("screen_width", [&engine](const CVarContext& context) {
    context.Variables().SetInt(context.Name(), engine.stage->GetWidth());
  });
  table.Add("screen_height", [&engine](const CVarContext& context) {
    context.Variables().SetInt(context.Name(), engine.stage->GetHeight());
  });
  table.Add("fullscreen", [&engine](const CVarContext& context) {
    const bool fullscreen = engine.stage->window && engine.stage->window->IsFullscreen();
    context.Variables().SetInt(context.Name(), fullscreen ? 1 : 0);
  });
  table.Add("get_message_layer_width", [&engine](const CVarContext& context) {
    CTextLayer* layer = engine.stage->currentMessageLayer.get();
    context.Variables().SetInt(context.Name(), layer ? layer->GetTextWidth() : 0);
  });
  table.Add("get_message_layer_height", [&engine](const CVarContext& context) {
    CTextLayer* layer = engine.stage->currentMessageLayer.get();
    context.Variables().SetInt(context.Name(), layer ? layer->GetTextHeight() : 0);
  });
  table.Add("get_layer_info", [&engine](const CVarContext& context) { GetLayerInfo(engine, context); });
  table.Add("get_sound_info", [&engine](const CVarContext& context) { GetSoundInfo(engine, context); });
  table.Add("file_exist", FileExist);
  table.Add("file_update_time", FileUpdateTime);
  table.Add("get_font", GetFont);
}

}  // namespace velmora
