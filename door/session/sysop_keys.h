// The sysop's local keys while a caller is in the door.
#pragma once

#include "door/display/local_screen.h"

namespace splbay {

// What a sysop key means for the input under way.
enum class SysopKeyEffect {
  kNone,
  kEndsChat,  // Esc during a chat: the chat's input ends
};

// Looks a local key up in the key table and acts on it.
SysopKeyEffect HandleSysopKey(int key_code);
void SysopShell();
void SysopChat();
void RestoreSavedScreen(const SavedScreen& saved);

}  // namespace splbay
