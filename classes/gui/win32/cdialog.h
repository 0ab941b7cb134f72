// The run-time dialog: a message with OK (and Cancel), optionally with a text field.
//
// Holds only what the engine needs so far: the object the engine owns. The dialog
// arrives with its subsystem.
#pragma once

namespace velmora {

class CDialog {};

}  // namespace velmora
