/*
 * Registers three var operations that list a message page's recorded tags as numbered variables.
 * "get_message_tags" reads a layer's current page blocks and start properties from the save data,
 * and "get_backlog_tags" reads one backlog page by index. Both hand their page to StoreListing,
 * which writes through a CVarWrites and commits only once every item and the size were accepted.
 * "get_backlog_size" stores the backlog's page count directly.
 */
#include "engine/tags/var/messagelistings.h"

#include <string>

#include "engine/cvelmora.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/cvarwrites.h"

namespace velmora {
namespace {

// Stores `properties` (with allfont) and then `blocks` as the numbered items of the
// destination, and their count: all of them or, when the block's work ends or the store
// has no room, none.
template <typename Properties>
void StoreListing(const CVarContext& context, const Properties* properties,
                  const std::vector<CScriptBlock>& blocks) {
  const std::string& name = context.Name();
  CVarWrites writes(context);
  // One counter numbers properties and blocks alike, so with 2 properties and 3 blocks the items
  // are .0 to .4 and size is 5.
  int32_t count = 0;
  if (properties && context.Switch("allfont")) {
    for (const CFontProperty& property : *properties)
      if (!writes.Text(name + "." + std::to_string(count++), property.ToTagText())) return;
  }
  for (const CScriptBlock& block : blocks)
    if (!writes.Text(name + "." + std::to_string(count++), block.ToTagText())) return;
  if (writes.Number(name + ".size", count)) writes.Commit();
}

}  // namespace

void AddMessageListings(CVarOperationTable& table, CVelmora& engine) {
  table.Add("get_message_tags", [&engine](const CVarContext& context) {
    const std::string layer = context.Text("id");
    const CSaveData& saved = *engine.saveData;
    auto blocks = saved.pageBlocks.find(layer);
    if (blocks == saved.pageBlocks.end()) return;
    // A layer without start properties passes null, so "allfont" adds no items.
    auto properties = saved.pageStartProperties.find(layer);
    StoreListing(context, properties == saved.pageStartProperties.end() ? nullptr : &properties->second,
                 blocks->second);
  });
  table.Add("get_backlog_size", [&engine](const CVarContext& context) {
    context.SetNumber(context.Name(), static_cast<int32_t>(engine.backlog->GetPageBlocks().size()));
  });
  table.Add("get_backlog_tags", [&engine](const CVarContext& context) {
    const int32_t page = context.Number("page");
    const CBackLog& backlog = *engine.backlog;
    // A negative page or one at or past the page count stores nothing, before either list is
    // indexed.
    if (page < 0 || static_cast<size_t>(page) >= backlog.GetPageBlocks().size()) return;
    StoreListing(context, &backlog.GetPageProperties()[static_cast<size_t>(page)],
                 backlog.GetPageBlocks()[static_cast<size_t>(page)]);
  });
}

}  // namespace velmora
