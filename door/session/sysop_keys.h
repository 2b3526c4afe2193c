// The sysop's local keys while a caller is in the door.
#pragma once

#include "door/display/local_screen.h"

namespace splbay {

// Looks a local key up in the key table and acts on it.
void HandleSysopKey(int key_code);
void SysopShell();
void SysopChat();
void RestoreSavedScreen(const SavedScreen& saved);

}  // namespace splbay
