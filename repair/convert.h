// Conversion of the tape software's boxed directory listing into the catalogue
// shape the door reads. Pure: works on bytes in memory, touches no file.
#pragma once

#include <ostream>
#include <string_view>

namespace baymend {

// The one error type of the utility: a run-time error number, answered by
// the message table in RunBaymend.
struct RepairError {
  int number;
};

// Error numbers the conversion itself raises.
inline constexpr int kIllegalFunctionCall = 5;  // volume line too short for its size text
inline constexpr int kInputPastEnd = 62;        // listing ends inside a counted block

// First bytes of the two kinds of box (code page 437 corners).
inline constexpr char kSingleCorner = static_cast<char>(218);
inline constexpr char kDoubleCorner = static_cast<char>(201);

// Converts `listing` (lines ended by CR LF or LF alone) line by line: every
// catalogue line goes to `catalogue` ended by CR LF as soon as it is made,
// every removed frame line (and the name part of each volume line) to
// `screen` ended by LF. Throws RepairError{62} when the listing runs out
// inside a frame or after a blank last line and RepairError{5} for a volume
// line shorter than 58 characters; what was written before stays written.
void ConvertListing(std::string_view listing, std::ostream& catalogue, std::ostream& screen);

}  // namespace baymend
