// BAYMEND: rewrites the tape software's new listing TAPELIST.LST in a folder
// into the catalogue the door reads, keeping the old listing as TAPELIST.OLD.
#pragma once

#include <filesystem>
#include <ostream>

namespace baymend {

// The whole program, run in `dir`. The screen record (removed frames, volume
// names, error messages) goes to `screen`; `clear_screen` says whether the
// screen is a terminal that takes the clear-screen sequence. Every error ends
// here after its message; nothing escapes. Returns the exit status: 0 when the
// catalogue was written (a listing that ran out inside a frame included), else
// the error number that stopped it (53 when there is no TAPELIST.LST). When the
// catalogue was written, `volumes` (if given) gets the number of volume frames
// the listing held.
int RunBaymend(const std::filesystem::path& dir, std::ostream& screen, bool clear_screen,
               int* volumes = nullptr);
// The last line of a run that wrote the catalogue: how many volumes it
// converted, or that there was nothing to convert.
void ShowOutcome(int volumes, std::ostream& screen);

// The message lines shown for a run-time error number, one per line.
void ShowErrorMessage(int number, std::ostream& screen);

}  // namespace baymend
