// Log messages that several tag families share, in the engine's character set.
#pragma once

namespace velmora {

// File, line, tag, parameter name, file name.
inline constexpr const char* kFileMissingMessage =
    "%s(%d): [%s %s=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
// File, line, tag, layer id.
inline constexpr const char* kLayerMissingMessage =
    "%s(%d): [%s id=\"%s\"] 指定されたレイヤーが見つかりません。";

}  // namespace velmora
