// Working values of the main module, held for the whole run.
#pragma once

#include <cstdint>
#include <string>

#include "door/app/door_settings.h"

namespace splbay {

struct AppState {
  DoorSettings settings;
  std::string port_digit;     // "1" for COM1, "0" for a local caller, empty in /LOCAL start-up
  std::string prompt_word;    // "Enter Volume # to ", "Enter File Name to " or empty
  std::string colour_suffix;  // "G" when the caller has colour
  int64_t bytes_allowed = 0;
  bool bytes_allowed_known = false;

  // Shared by the browser, the search and the restore request.
  std::string volume_text;
  float volume_value = 0;
  bool locked = false;
  std::string file_name;
  std::string tape_path;
  int64_t file_size = 0;
  int64_t volume_size = 0;
  int64_t free_bytes = 0;
};

// Program-wide: one session per process.
extern AppState g_app;

}  // namespace splbay
