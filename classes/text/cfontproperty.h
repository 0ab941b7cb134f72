// The serialisable text-property set of a message layer.
//
// Holds only what the engine needs so far: a default-constructible, copyable value
// for the engine's default font and its per-layer fonts. The text subsystem brings
// the fields and their save format.
#pragma once

namespace velmora {

class CFontProperty {};

}  // namespace velmora
