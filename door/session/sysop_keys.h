// The sysop's local keys while a caller is in the door.
#pragma once

#include "door/console/local_screen.h"
#include "door/io/get_input.h"

namespace splbay {

// Looks a local key up in the key table and acts on it.
SysopKeyEffect HandleSysopKey(int key_code);
void SysopShell();
void SysopChat();
void RestoreSavedScreen(const SavedScreen& saved);

}  // namespace splbay
