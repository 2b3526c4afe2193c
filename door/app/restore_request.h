// The restore request: from the caller's file name or volume number to the lock file, the request
// log, RESTORE.BAT and exit code 255.
#pragma once

#include <string>

namespace splbay {

// Restores the whole volume named by the caller's answer (restore mode "V").
void WholeVolumeRestore(const std::string& answer);
// Looks for app.file_name in the open volumes of the catalogue and checks it against the free
// space and the caller's allowance. False when a notice was shown and the door goes back to the
// menu; otherwise app.tape_path is empty when the file was not found.
bool FindFileForRestore();
// Checks every volume whose number is app.volume_text's against the free space; false when
// refused. app.volume_text becomes the number as the first such volume's header spells it.
bool CheckVolumeSpace();
// "Restore ... (Y/N)": Y requests the restore, N goes back to the menu.
void ConfirmRestore();
// Takes the node lock, records the request, writes RESTORE.BAT and ends the door with exit code
// 255. Returns only when another node holds the lock.
void RequestRestore();

}  // namespace splbay
