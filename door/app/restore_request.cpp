#include "door/app/restore_request.h"

#include <array>
#include <cerrno>
#include <optional>

#include "door/app/catalogue.h"
#include "door/app/catalogue_commands.h"
#include "door/app/main_menu.h"
#include "door/app/node_lock.h"
#include "door/app/volume_browser.h"
#include "door/display/display_text.h"
#include "door/display/local_screen.h"
#include "door/display/screen_files.h"
#include "door/display/sys/door_error.h"
#include "door/display/sys/dos_path.h"
#include "door/display/sys/helpers.h"
#include "door/display/sys/text_lines.h"
#include "door/session/exit_door.h"
#include "door/session/get_input.h"
#include "door/state.h"

namespace splbay {
namespace {

constexpr int kLocFindFile = 161;
constexpr int kLocVolumeSpace = 162;
constexpr int kLocLockFile = 163;
constexpr int kLocRequestLog = 164;
constexpr int kLocBatchFile = 165;

// A name with a directory or a drive in it can never be a catalogue name, and must not be looked
// for anywhere outside restore_dir.
bool HasPathPart(const std::string& name) {
  return name.find_first_of("\\/:") != std::string::npos;
}

void ShowNotFound() {
  ClearToEol(23, 1, 0);
  DisplayText("(" + app.file_name + " Not Found in Tape Listing)", 14, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  PressEnter();
}

}  // namespace

void RestorePrompt() {
  for (;;) {
    ClearToEol(23, 1, 0);
    DisplayText("( `" + app.prompt_word + "`Restore or `<ENTER>` to Quit ) > ", 12, 0, 0, 0, 23, 1,
                0, 0, 0, 1);
    GetInput(13, 240, 14, 0, 1, "", 0, 0, 0, 0, 1);
    NormaliseAnswer();
    if (kit.input_text.empty()) return;
    if (app.settings.restore_mode == "V") {
      WholeVolumeRestore(kit.input_text);
      return;
    }
    app.file_name = kit.input_text;
    if (app.file_name.find_first_of("?*") == std::string::npos) break;
    ClearToEol(23, 1, 0);
    DisplayText("(Sorry no ^wild card^ characters!!)", 14, 0, 0, 0, 23, 1, 0, 1, 0, 1);
    PressEnter();
    ClearToEol(23, 1, 0);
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
    ClearToEol(23, 1, 0);
    ShowNotice("    %} File Exists on Hard Drive!, Exit door and try a download}      ", kRule67,
               12);
    PressEnter();
    return false;
  }
  std::string progress_dots;
  app.tape_path.clear();
  CatalogueScan scan;
  OpenCatalogue(scan, kLocFindFile);
  bool found = false;
  while (NextCatalogueLine(scan)) {
    if (IsVolumeHeader(scan.line)) {
      SkipCatalogueLine(scan);
      app.volume_text = VolumeNumberOf(scan.line);
      ClearToEol(23, 1, 0);
      progress_dots += ".";
      DisplayText("Checking For " + app.file_name + " Please Wait " + progress_dots, 14, 0, 0, 0,
                  23, 1, 0, 0, 0, 1);
      IsVolumeLockedOut();
    }
    if (app.locked || TrimRight(Columns(scan.line, 1, 12)) != app.file_name) continue;
    app.tape_path = ColumnsFrom(scan.line, 50) + app.file_name;
    app.file_size = SizeOf(TrimLeft(Columns(scan.line, 13, 14)));
    app.free_bytes = DiskFreeBytes(app.settings.restore_drive);
    if (app.file_size >= app.free_bytes) {
      ClearToEol(23, 1, 0);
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
    ClearToEol(23, 1, 0);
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
  OpenCatalogue(scan, kLocVolumeSpace);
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
  ClearToEol(23, 1, 0);
  for (;;) {
    DisplayText(kRule67, 4, 3, 0, 0, 21, 1, 0, 1, 0, 1);
    DisplayText(
        "        Restore " + app.file_name + " Of Volume #" + app.volume_text + " (Y/N) >      ",
        14, 0, 0, 0, 22, 1, 0, 1, 0, 1);
    DisplayText(kRule67, 4, 3, 0, 0, 23, 1, 0, 1, 0, 1);
    GetInput(1, 240, 14, 0, 1, "", 0, 0, 0, 0, 0);
    NormaliseAnswer();
    if (kit.input_text == "Y") {
      RequestRestore();
      return;
    }
    if (kit.input_text == "N") return;
  }
}

namespace {

void ShowDriveInUse() {
  ClearToEol(23, 1, 0);
  ShowNotice("%}  SORRY, THE TAPE DRIVE IS IN USE BY ANOTHER NODE PLEASE TRY LATER} ", kRule67, 12);
  PressEnter();
}

void AppendRequestLog() {
  const std::string request = app.port_digit + " " + app.file_name + " " + app.tape_path + " " +
                              app.volume_text + " " + app.settings.restore_dir + "\r\n";
  int err = platform.files->Append(ResolveDosPath("RESTORE.DAT"), request);
  if (err != 0)
    throw DoorError{ErrorNumberForErrno(err), kLocRequestLog, "cannot write RESTORE.DAT"};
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

void WriteRestoreBatch(const std::string& port_redirect) {
  const auto& cfg = app.settings.batch_lines;
  const std::string restore_command = "TAPE RESTORE " + app.tape_path + " " +
                                      app.settings.restore_dir + " /V=" + app.volume_text +
                                      port_redirect;
  const std::array<std::string, 6> batch = {cfg[0], cfg[1], restore_command,
                                            cfg[3], cfg[4], cfg[5]};
  int err = platform.files->WriteAtomic(ResolveDosPath("RESTORE.BAT"),
                                        JoinDosLines(batch.data(), batch.size()));
  if (err != 0)
    throw DoorError{ErrorNumberForErrno(err), kLocBatchFile, "cannot write RESTORE.BAT"};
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
  std::string port_redirect;
  if (app.settings.redirect_to_port == "Y") port_redirect = " > COM" + app.port_digit + " ";
  ClearScreen(0);

  NodeLock lock;
  if (!lock.Take(kLocLockFile)) {
    ShowDriveInUse();
    return;
  }
  AppendRequestLog();
  std::optional<ProgramEnd> ended = ShowPostScreen();
  WriteRestoreBatch(port_redirect);
  // The request is complete: RESTORE.BAT's own lines take the lock away again, and from here on
  // every way out ends with 255, so that the BBS runs it.
  lock.HandOver();
  SetExitCode(255);
  ShowRequestLocally();
  if (ended) throw ProgramEnd{kit.exit_code};
  ExitDoor("N");
}

}  // namespace splbay
