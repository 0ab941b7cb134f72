// The var tag's queries of the engine's state: the clock, the platform, the screen
// and window, the message layer's text extent, layers, sounds, files and fonts. None
// of them changes what it reads.
#pragma once

namespace velmora {

class CVarOperationTable;
class CVelmora;

// Adds "date", "unixtime", "os", "screen_width", "screen_height", "fullscreen",
// "get_message_layer_width", "get_message_layer_height", "get_layer_info",
// "get_sound_info", "file_exist", "file_update_time" and "get_font", bound to
// `engine`, which must outlive the table.
void AddEngineQueries(CVarOperationTable& table, CVelmora& engine);

}  // namespace velmora
