#include "door/app/restore_request.h"

#include <cerrno>
#include <optional>

#include "door/app/catalogue.h"
#include "door/app/catalogue_commands.h"
#include "door/app/main_menu.h"
#include "door/app/node_lock.h"
#include "door/app/restore_batch.h"
#include "door/app/volume_browser.h"
#include "door/display/display_text.h"
#include "door/display/local_screen.h"
#include "door/display/screen_files.h"
#include "door/display/sys/door_error.h"
#include "door/display/sys/dos_path.h"
#include "door/display/sys/error_codes.h"
#include "door/display/sys/helpers.h"
#include "door/display/text_shapes.h"
#include "door/session/exit_door.h"
#include "door/session/get_input.h"
#include "door/state.h"

namespace splbay {
namespace {

// A name with a directory or a drive in it can never be a catalogue name, and must not be looked
// for anywhere outside restore_dir.
bool HasPathPart(const std::string& name) {
  return name.find_first_of("\\/:") != std::string::npos;
}

void ShowNotFound() {
  ClearToEol(kPromptRow, 1, kBlack);
  ShowCentredMessage("(" + app.file_name + " Not Found in Tape Listing)", kYellow);
  PressEnter();
}

}  // namespace

void RestorePrompt() {
  for (;;) {
    ClearToEol(kPromptRow, 1, kBlack);
    ShowPrompt("( `" + app.prompt_word + "`Restore or `<ENTER>` to Quit ) > ", kBrightRed);
    const std::string answer =
        NormaliseAnswer(GetInput(13, kPromptSeconds, kYellow, kBlack, 1, "", 0, 0, 0, 0, 1));
    if (answer.empty()) return;
    if (app.settings.restore_mode == "V") {
      WholeVolumeRestore(answer);
      return;
    }
    app.file_name = answer;
    if (app.file_name.find_first_of("?*") == std::string::npos) break;
    ClearToEol(kPromptRow, 1, kBlack);
    ShowCentredMessage("(Sorry no ^wild card^ characters!!)", kYellow);
    PressEnter();
    ClearToEol(kPromptRow, 1, kBlack);
  }
  if (HasPathPart(app.file_name)) {
    app.tape_path.clear();
  } else if (!FindFileForRestore()) {
    return;
  }
  if (app.tape_path.empty()) {
    ShowNotFound();
    return;
  }
  ConfirmRestore();
}

void WholeVolumeRestore(const std::string& answer) {
  app.volume_text = Trim(answer);
  app.volume_value = static_cast<float>(ReadDecimalNumber(app.volume_text));
  // The volume number ends up inside RESTORE.BAT: nothing but a plain number-like word may get
  // there.
  if (!IsPlainVolumeToken(app.volume_text) || app.volume_value == 0) {
    ShowBadVolumeNotice();
    return;
  }
  IsVolumeLockedOut();
  if (app.locked) {
    app.locked = false;
    ShowBadVolumeNotice();
    return;
  }
  if (app.volume_value > app.settings.highest_volume) {
    ShowBadVolumeNotice();
    return;
  }
  app.tape_path = "*.*";
  app.file_name = "*.*";
  if (!CheckVolumeSpace()) return;
  ConfirmRestore();
}

bool FindFileForRestore() {
  if (!FileMissing(app.settings.restore_dir + app.file_name)) {
    ClearToEol(kPromptRow, 1, kBlack);
    ShowNotice("    %} File Exists on Hard Drive!, Exit door and try a download}      ", kRule67,
               12);
    PressEnter();
    return false;
  }
  std::string progress_dots;
  app.tape_path.clear();
  CatalogueScan scan;
  OpenCatalogue(scan, kLocRestoreFindFile);
  bool found = false;
  while (NextCatalogueLine(scan)) {
    if (IsVolumeHeader(scan.line)) {
      SkipCatalogueLine(scan);
      app.volume_text = VolumeNumberOf(scan.line);
      ClearToEol(kPromptRow, 1, kBlack);
      progress_dots += ".";
      ShowPrompt("Checking For " + app.file_name + " Please Wait " + progress_dots, kYellow);
      IsVolumeLockedOut();
    }
    if (app.locked || TrimRight(Columns(scan.line, 1, 12)) != app.file_name) continue;
    app.tape_path = ColumnsFrom(scan.line, 50) + app.file_name;
    app.file_size = SizeOf(TrimLeft(Columns(scan.line, 13, 14)));
    app.free_bytes = DiskFreeBytes(app.settings.restore_drive);
    if (app.file_size >= app.free_bytes) {
      ClearToEol(kPromptRow, 1, kBlack);
      ShowNotice("%}  Not enough Hard Disk bytes left to restore " + app.file_name +
                     " Please Tell The Sysop   }    ",
                 kRule80, 12);
      PressEnter();
      CloseCatalogue(scan);
      app.locked = false;
      return false;
    }
    found = true;
    break;
  }
  app.locked = false;
  if (found && app.bytes_allowed_known && app.file_size > app.bytes_allowed) {
    ClearToEol(kPromptRow, 1, kBlack);
    ShowNotice("%}You have " + NumberString(app.bytes_allowed) +
                   " bytes available. Not enough to restore " + app.file_name,
               kRule80, 12);
    PressEnter();
    CloseCatalogue(scan);
    return false;
  }
  CloseCatalogue(scan);
  return true;
}

bool CheckVolumeSpace() {
  std::string collected;
  CatalogueScan scan;
  OpenCatalogue(scan, kLocRestoreVolumeSpace);
  while (NextCatalogueLine(scan)) {
    if (!IsVolumeHeader(scan.line) || VolumeNumberOf(scan.line) != app.volume_text) continue;
    SkipCatalogueLine(scan);
    // Every volume with this number adds its size words to the same text.
    collected += JoinedSizeWords(ColumnsFrom(scan.skipped, 13));
    app.volume_size = SizeOf(collected);
    app.free_bytes = DiskFreeBytes(app.settings.restore_drive);
    if (app.volume_size >= app.free_bytes) {
      ShowNotice(
          "%}     Not enough Hard Disk bytes left to restore Volume Please Tell The Sysop   }   ",
          kRule80, 12);
      PressEnter();
      CloseCatalogue(scan);
      return false;
    }
  }
  CloseCatalogue(scan);
  return true;
}

void ConfirmRestore() {
  ClearToEol(22, 1, 0);
  ClearToEol(kPromptRow, 1, kBlack);
  for (;;) {
    DisplayText(kRule67, 4, 3, 0, 0, 21, 1, 0, 1, 0, 1);
    DisplayText(
        "        Restore " + app.file_name + " Of Volume #" + app.volume_text + " (Y/N) >      ",
        14, 0, 0, 0, 22, 1, 0, 1, 0, 1);
    DisplayText(kRule67, 4, 3, 0, 0, 23, 1, 0, 1, 0, 1);
    const std::string answer =
        NormaliseAnswer(GetInput(1, kPromptSeconds, kYellow, kBlack, 1, "", 0, 0, 0, 0, 0));
    if (answer == "Y") {
      RequestRestore();
      return;
    }
    if (answer == "N") return;
  }
}

namespace {

void ShowDriveInUse() {
  ClearToEol(kPromptRow, 1, kBlack);
  ShowNotice("%}  SORRY, THE TAPE DRIVE IS IN USE BY ANOTHER NODE PLEASE TRY LATER} ", kRule67, 12);
  PressEnter();
}

void AppendRequestLog() {
  const std::string request = app.port_digit + " " + app.file_name + " " + app.tape_path + " " +
                              app.volume_text + " " + app.settings.restore_dir + "\r\n";
  int err = platform.files->Append(ResolveDosPath("RESTORE.DAT"), request);
  if (err != 0) throw FileError(err, kLocRestoreRequestLog, "RESTORE.DAT");
}

// The sysop's notice after the confirmation. The caller has confirmed and the lock is taken: a
// session that ends at this pause (hang-up, time used up, inactivity) has already written its
// drop file back, and the request is still carried out. Returns that end, if any.
std::optional<ProgramEnd> ShowPostScreen() {
  if (FileMissing(app.settings.data_dir + "POST" + app.colour_suffix)) return std::nullopt;
  try {
    ClearScreen(0);
    SendScreenFile(app.settings.data_dir + "post" + app.colour_suffix, 0);
    PressEnter();
  } catch (const ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

void WriteRestoreBatch() {
  int err = platform.files->WriteAtomic(ResolveDosPath("RESTORE.BAT"),
                                        RestoreBatchText(CurrentRestoreBatch()));
  if (err != 0) throw FileError(err, kLocRestoreBatchFile, "RESTORE.BAT");
}

// For the sysop, on the local screen only.
void ShowRequestLocally() {
  ClearScreen(0);
  LocalTime now = platform.clock->Now();
  LocalPutText(10, 20, "Start Time (" + TimeHHMMSS(now) + ") on (" + DateMMDDYYYY(now) + ")", 15,
               0);
  LocalPutText(11, 20, "USER: " + session.caller_name, 15, 0);
  LocalPutText(12, 20, "FILE: " + app.file_name, 15, 0);
  LocalPutText(13, 20, "VOLU: " + app.volume_text, 15, 0);
  LocalPutText(14, 20, "PORT: " + app.port_digit, 15, 0);
}

}  // namespace

void RequestRestore() {
  app.port_digit = Trim(app.port_digit);
  ClearScreen(0);

  NodeLock lock;
  if (!lock.Take(kLocRestoreLockFile)) {
    ShowDriveInUse();
    return;
  }
  AppendRequestLog();
  std::optional<ProgramEnd> ended = ShowPostScreen();
  WriteRestoreBatch();
  // The request is complete: RESTORE.BAT's own lines take the lock away again, and from here on
  // every way out ends with 255, so that the BBS runs it.
  lock.HandOver();
  SetExitCode(kExitRestoreRequested);
  ShowRequestLocally();
  if (ended) throw ProgramEnd{kit.exit.exit_code};
  ExitDoor(kExitSilent);
}

}  // namespace splbay
