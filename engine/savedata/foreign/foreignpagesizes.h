// The sizes that a save from elsewhere gives the text of its pages (foreignloadwork.h
// tells whose a block is), held to what a page of the game can have.
//
// A page of the game is text laid out in the text area of a message layer (the font
// tags' left, top, width and height) and shown on the screen, and a backlog page's box is
// the extent of that text. Which is read by the player: the text area of a page from
// elsewhere is held to the screen, its width and height at most the screen's, and the box
// of a backlog page it brings to a box of the screen's size at the origin. The area's
// place is kept: where the text stands costs nothing, and a place off the screen shows as
// it would in the game. So held are the text properties that a save from elsewhere
// brings (its backlog pages' stacks, the stacks its current pages start with, its default
// text property), those that its blocks set when they run (the font tags, a recorded
// voice's properties shown again in the backlog), and its backlog pages' boxes.
//
// Why the screen: without the hold, one font tag of a save made a text area of 16,000 x
// 16,000 pixels, a page of it 32,768 characters in a size of 12, and the backlog showed
// 101 such pages at once. In a text area of the screen's size the same size lays out
// some 3,000 characters a page, and the page breaks as a full page of the game does. A
// game whose own text area is taller than the screen (a roll of credits) keeps it for
// its own pages; a save from elsewhere shows the first screen of such a page.
#pragma once

#include <cstdint>

#include "classes/text/ctextproperty.h"
#include "engine/backlog/cbacklog.h"

namespace velmora {

struct CGameState;

// The text area of `property` within a screen of `screenWidth` x `screenHeight`: its
// width and height at most the screen's. A screen without extent holds nothing.
void HoldTextArea(CTextProperty& property, int32_t screenWidth, int32_t screenHeight);
// A backlog page's box within the screen's size: from the origin to at most the screen's
// width and height.
void HoldPageBox(CBackLog::Box& box, int32_t screenWidth, int32_t screenHeight);
// Every text property and page box that a save from elsewhere brings, read into `state`
// and `backlog`, within the screen.
void HoldSavedPageSizes(CGameState& state, CBackLog& backlog, int32_t screenWidth, int32_t screenHeight);

}  // namespace velmora
