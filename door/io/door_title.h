// The door's own name, set by the main module before the session starts: the status line shows
// it, the goodbye thanks the caller for using it, and the PCBoard caller log records it.
#pragma once

#include <string>

namespace splbay {

// Program-wide: one door per process.
extern std::string g_door_title;

}  // namespace splbay
