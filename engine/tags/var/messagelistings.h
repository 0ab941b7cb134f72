// The var tag's listings of the tags that wrote a message page, for scripts that
// rebuild or inspect it: "get_message_tags" (the current page of a message layer),
// "get_backlog_size" and "get_backlog_tags" (one page of the backlog).
//
// Each item is one line of tag text, stored as `name`.0, `name`.1, ... with the count
// in `name`.size written last: with "allfont" on, the page's text properties first as
// font tags, then its recorded blocks. Commands, keys and values are escaped so that
// the tag tag reads each item back as the very block or property listed
// (CScriptBlock::ToTagText). A layer without recorded blocks or a page out of range
// stores nothing at all.
#pragma once

#include "engine/tags/var/cvaroperationtable.h"

namespace velmora {

class CVelmora;

void AddMessageListings(CVarOperationTable& table, CVelmora& engine);

}  // namespace velmora
