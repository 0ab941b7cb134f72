// What the stage draws each frame of the layers that a save brought, as the slot-save
// watch reckons it by rules of its own: every image layer, movie and animation of the
// shown pages of the tree, each counted for itself however many layers share its
// picture, at the screen area it covers, cut to the screen's sides. Its size goes
// through its own scales and those of every node above it, at the largest that they
// hold or that their tweens reach; a rotation anywhere on the way widens each side to
// the diagonal, wherever the layer stands and whatever it is clipped to. An animation
// counts its largest frame. A layer whose scale or turn a tween moves, here or above it,
// or that a movie decodes into, is prepared anew every frame before it is blended: its
// area counts kPreparedWeight times more (drawn_area.cpp). On the watch's game, whose
// screen is 64 x 48, that is what a save's blocks can multiply within its budget: every
// plain layer draws at most the small screen.
//
// The layers of the game's own scene (the paths that the game's own save shows) are
// not counted: a save may change them, but never multiply them.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace velmora {
class CVelmora;
}  // namespace velmora

namespace velmora::fuzz {

// The paths of the nodes that the tree shows now.
std::set<std::string> ShownPaths(CVelmora& engine);

// The pixels that each frame draws of the shown layers whose paths are not in
// `gamesOwn`.
int64_t DrawnPixels(CVelmora& engine, const std::set<std::string>& gamesOwn);

}  // namespace velmora::fuzz
