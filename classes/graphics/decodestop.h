// How a long decode hears a request to end the program (RowStop): the stop check is
// asked after every megabyte of rows, and the decode then fails as a damaged file does.
#pragma once

#include "classes/graphics/rowstop.h"

namespace velmora {

using DecodeStop = RowStop;

}  // namespace velmora
