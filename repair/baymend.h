// BAYMEND: rewrites the tape software's new listing TAPELIST.LST in a folder
// into the catalogue the door reads, keeping the old listing as TAPELIST.OLD.
#pragma once

#include <filesystem>
#include <ostream>

namespace baymend {

// The whole program, run in `dir`. The screen record (removed frames, volume
// names, error messages) goes to `screen`; `clear_screen` says whether the
// screen is a terminal that takes the clear-screen sequence. Every error ends
// here after its message; nothing escapes.
void RunBaymend(const std::filesystem::path& dir, std::ostream& screen, bool clear_screen);

// The message lines shown for a run-time error number, one per line.
void ShowErrorMessage(int number, std::ostream& screen);

}  // namespace baymend
