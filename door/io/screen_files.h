// The sysop's screen files: menus, help pages and notices.
#pragma once

#include <string>

namespace splbay {

void SendScreenFile(const std::string& name, int pause);
void ShowTextFile(const std::string& name);

}  // namespace splbay
