// The F command: pick a volume, list its files page by page, go on to a restore.
#pragma once

#include <string>

namespace splbay {

// Sets app.volume_value from app.volume_text and app.locked when the sysop closed that volume.
void IsVolumeLockedOut();
// Lists volume app.volume_text from the catalogue, then the restore prompt.
void ViewVolume();
// Lists the sysop's file data_dir + app.volume_text, then the restore prompt.
void ShowVolumeFile();

// What the caller chose at a listing pause.
enum class ListingAction { kGoOn, kStop, kRestore };
// The pause after every 22 lines of a listing; "N" sets page_count so that it never pauses again.
ListingAction ListingPause(double& page_count);

// The framed "Bad volume number" notice and its pause.
void ShowBadVolumeNotice();
// A volume answer made only of letters, digits, "-" and "." (and not empty): the only kind that
// may name the sysop's per-volume file.
bool IsPlainVolumeToken(const std::string& text);
// The listing line of one catalogue file line (markup colours name, size, date and volume).
std::string ListingLine(const std::string& line, const std::string& volume_text);

}  // namespace splbay
