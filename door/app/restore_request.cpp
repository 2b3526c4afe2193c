#include "door/app/restore_request.h"

#include <cerrno>
#include <optional>

#include "door/app/app_state.h"
#include "door/app/catalogue.h"
#include "door/app/catalogue_columns.h"
#include "door/app/catalogue_commands.h"
#include "door/app/main_menu.h"
#include "door/app/node_lock.h"
#include "door/app/restore_batch.h"
#include "door/app/settings_check.h"
#include "door/app/volume_browser.h"
#include "door/app/volume_number.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/error_report.h"
#include "door/io/get_input.h"
#include "door/io/screen_files.h"
#include "door/io/text_shapes.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/error_codes.h"
#include "door/platform/exit_code.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/session/exit_door.h"
#include "door/session_record.h"

namespace splbay {
namespace {

// A name with a directory or a drive in it can never be a catalogue name, and must not be looked
// for anywhere outside restore_dir.
bool HasPathPart(const std::string& name) {
  return name.find_first_of("\\/:") != std::string::npos;
}

void ShowNotFound() {
  ClearToEol(kPromptRow, 1, kBlack);
  ShowCentredMessage("(" + g_app.file_name + " Not Found in Tape Listing)", kYellow);
  PressEnter();
}

}  // namespace

void RestorePrompt() {
  for (;;) {
    ClearToEol(kPromptRow, 1, kBlack);
    ShowPrompt("( `" + g_app.prompt_word + "`Restore or `<ENTER>` to Quit ) > ", kBrightRed);
    const std::string answer = NormaliseAnswer(GetInput({.max_length = 13,
                                                         .time_limit = kPromptSeconds,
                                                         .echo_fg = kYellow,
                                                         .echo_bg = kBlack,
                                                         .return_at_max = true,
                                                         .echo = true}));
    if (answer.empty()) return;
    if (g_app.settings.restore_mode == "V") {
      WholeVolumeRestore(answer);
      return;
    }
    g_app.file_name = answer;
    if (g_app.file_name.find_first_of("?*") == std::string::npos) break;
    ClearToEol(kPromptRow, 1, kBlack);
    ShowCentredMessage("(Sorry no ^wild card^ characters!!)", kYellow);
    PressEnter();
    ClearToEol(kPromptRow, 1, kBlack);
  }
  if (HasPathPart(g_app.file_name)) {
    g_app.tape_path.clear();
  } else if (!FindFileForRestore()) {
    return;
  }
  if (g_app.tape_path.empty()) {
    ShowNotFound();
    return;
  }
  ConfirmRestore();
}

void WholeVolumeRestore(const std::string& answer) {
  g_app.volume_text = Trim(answer);
  // The answer's number, not its spelling, decides everything below: the closed volumes, the
  // highest volume, the space check and the volume RESTORE.BAT names.
  const std::optional<int64_t> number = ParseVolumeNumber(g_app.volume_text);
  g_app.volume_value = number ? static_cast<float>(*number) : 0;
  if (!number || *number == 0) {
    ShowBadVolumeNotice();
    return;
  }
  IsVolumeLockedOut();
  if (g_app.locked) {
    g_app.locked = false;
    ShowBadVolumeNotice();
    return;
  }
  if (g_app.volume_value > g_app.settings.highest_volume) {
    ShowBadVolumeNotice();
    return;
  }
  g_app.tape_path = "*.*";
  g_app.file_name = "*.*";
  // Written plainly unless a catalogue header spells it otherwise (CheckVolumeSpace).
  g_app.volume_text = VolumeNumberText(*number);
  if (!CheckVolumeSpace()) return;
  ConfirmRestore();
}

bool FindFileForRestore() {
  if (!FileMissing(g_app.settings.restore_dir + g_app.file_name)) {
    ClearToEol(kPromptRow, 1, kBlack);
    ShowNotice("    %} File Exists on Hard Drive!, Exit door and try a download}      ", kRule67,
               12);
    PressEnter();
    return false;
  }
  std::string progress_dots;
  g_app.tape_path.clear();
  CatalogueScan scan;
  OpenCatalogue(scan, kLocRestoreFindFile);
  bool found = false;
  while (NextCatalogueLine(scan)) {
    if (IsVolumeHeader(scan.line)) {
      SkipCatalogueLine(scan);
      g_app.volume_text = VolumeNumberOf(scan.line);
      ClearToEol(kPromptRow, 1, kBlack);
      progress_dots += ".";
      ShowPrompt("Checking For " + g_app.file_name + " Please Wait " + progress_dots, kYellow);
      IsVolumeLockedOut();
    }
    if (g_app.locked ||
        TrimRight(Columns(scan.line, kCatalogueNameColumn, kCatalogueNameWidth)) != g_app.file_name)
      continue;
    g_app.tape_path = ColumnsFrom(scan.line, kCatalogueFolderColumn) + g_app.file_name;
    g_app.file_size =
        SizeOf(TrimLeft(Columns(scan.line, kCatalogueSizeColumn, kCatalogueSizeWidth)));
    g_app.free_bytes = DiskFreeBytes(g_app.settings.restore_drive);
    if (g_app.file_size >= g_app.free_bytes) {
      RecordMissingRestoreFolder(g_app.settings);
      ClearToEol(kPromptRow, 1, kBlack);
      ShowNotice("%}  Not enough Hard Disk bytes left to restore " + g_app.file_name +
                     " Please Tell The Sysop   }    ",
                 kRule80, 12);
      PressEnter();
      CloseCatalogue(scan);
      g_app.locked = false;
      return false;
    }
    found = true;
    break;
  }
  g_app.locked = false;
  if (found && g_app.bytes_allowed_known && g_app.file_size > g_app.bytes_allowed) {
    ClearToEol(kPromptRow, 1, kBlack);
    ShowNotice("%}You have " + NumberString(g_app.bytes_allowed) +
                   " bytes available. Not enough to restore " + g_app.file_name,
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
  const std::string wanted = g_app.volume_text;
  bool named = false;
  CatalogueScan scan;
  OpenCatalogue(scan, kLocRestoreVolumeSpace);
  while (NextCatalogueLine(scan)) {
    if (!IsVolumeHeader(scan.line)) continue;
    const std::string number = VolumeNumberOf(scan.line);
    if (!SameVolumeNumber(number, wanted)) continue;
    // The tape software knows the volume by the name its catalogue gave it.
    if (!named) g_app.volume_text = number;
    named = true;
    SkipCatalogueLine(scan);
    // Every volume with this number adds its size words to the same text.
    collected += JoinedSizeWords(ColumnsFrom(scan.skipped, 13));
    g_app.volume_size = SizeOf(collected);
    g_app.free_bytes = DiskFreeBytes(g_app.settings.restore_drive);
    if (g_app.volume_size >= g_app.free_bytes) {
      RecordMissingRestoreFolder(g_app.settings);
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
  // A name from the catalogue that cmd.exe would not take literally is refused before the caller
  // confirms anything: nothing is locked or written for it.
  const std::string unwritable = UnwritableBatchText(CurrentRestoreBatch());
  if (!unwritable.empty()) {
    LogFailureNamed(kErrBadFileName, kLocRestoreBatchName, unwritable);
    ClearToEol(kPromptRow, 1, kBlack);
    ShowCentredMessage("(" + g_app.file_name + " Cannot Be Restored Here, Please Tell The Sysop)",
                       kYellow);
    PressEnter();
    return;
  }
  ClearToEol(22, 1, 0);
  ClearToEol(kPromptRow, 1, kBlack);
  for (;;) {
    DisplayText(kRule67, {.fg = 4, .bg = 3, .row = 21, .col = 1, .centre = true, .markup = true});
    DisplayText("        Restore " + g_app.file_name + " Of Volume #" + g_app.volume_text +
                    " (Y/N) >      ",
                {.fg = 14, .row = 22, .col = 1, .centre = true, .markup = true});
    DisplayText(kRule67, {.fg = 4, .bg = 3, .row = 23, .col = 1, .centre = true, .markup = true});
    const std::string answer = NormaliseAnswer(GetInput({.max_length = 1,
                                                         .time_limit = kPromptSeconds,
                                                         .echo_fg = kYellow,
                                                         .echo_bg = kBlack,
                                                         .return_at_max = true}));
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
  const std::string request = g_app.port_digit + " " + g_app.file_name + " " + g_app.tape_path +
                              " " + g_app.volume_text + " " + g_app.settings.restore_dir + "\r\n";
  int err = g_platform.files->AppendOwnFile(ResolveDosPath("RESTORE.DAT"), request);
  if (err != 0) throw OwnFileError(err, kLocRestoreRequestLog, "RESTORE.DAT");
}

// The sysop's notice after the confirmation. The caller has confirmed and the lock is taken: a
// session that ends at this pause (hang-up, time used up, inactivity) has already written its
// drop file back, and the request is still carried out. Returns that end, if any.
std::optional<ProgramEnd> ShowPostScreen() {
  if (FileMissing(g_app.settings.data_dir + "POST" + g_app.colour_suffix)) return std::nullopt;
  try {
    ClearScreen(0);
    SendScreenFile(g_app.settings.data_dir + "post" + g_app.colour_suffix, 0);
    PressEnter();
  } catch (const ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

// Returns the host path it wrote.
std::string WriteRestoreBatch() {
  const std::string path = ResolveDosPath("RESTORE.BAT");
  int err = g_platform.files->ReplaceOwnFile(path, RestoreBatchText(CurrentRestoreBatch()));
  if (err != 0) throw OwnFileError(err, kLocRestoreBatchFile, "RESTORE.BAT");
  return path;
}

// For the sysop, on the local screen only.
void ShowRequestLocally() {
  ClearScreen(0);
  LocalTime now = g_platform.clock->Now();
  LocalPutText(10, 20, "Start Time (" + TimeHHMMSS(now) + ") on (" + DateMMDDYYYY(now) + ")", 15,
               0);
  LocalPutText(11, 20, "USER: " + g_session.caller_name, 15, 0);
  LocalPutText(12, 20, "FILE: " + g_app.file_name, 15, 0);
  LocalPutText(13, 20, "VOLU: " + g_app.volume_text, 15, 0);
  LocalPutText(14, 20, "PORT: " + g_app.port_digit, 15, 0);
}

}  // namespace

void RequestRestore() {
  g_app.port_digit = Trim(g_app.port_digit);
  ClearScreen(0);

  NodeLock lock;
  if (!lock.Take(kLocRestoreLockFile)) {
    ShowDriveInUse();
    return;
  }
  // RESTORE.BAT first: a batch the door may not write leaves no record of a request and tells
  // the caller nothing (the lock goes back as the error unwinds). A failure after it takes the
  // batch away again, so that no RESTORE.BAT stands without its request.
  const std::string batch = WriteRestoreBatch();
  std::optional<ProgramEnd> ended;
  try {
    AppendRequestLog();
    ended = ShowPostScreen();
  } catch (...) {
    g_platform.files->Remove(batch);
    throw;
  }
  // The request is complete: RESTORE.BAT's own lines take the lock away again, and from here on
  // every way out ends with 255, so that the BBS runs it.
  lock.HandOver();
  SetExitCode(kExitRestoreRequested);
  ShowRequestLocally();
  if (ended) throw ProgramEnd{g_exit.exit_code};
  ExitDoor(ExitMode::kSilent);
}

}  // namespace splbay
