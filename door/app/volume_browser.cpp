#include "door/app/volume_browser.h"

#include "door/app/app_state.h"
#include "door/app/catalogue.h"
#include "door/app/catalogue_commands.h"
#include "door/app/main_menu.h"
#include "door/app/restore_request.h"
#include "door/app/volume_number.h"
#include "door/io/display_text.h"
#include "door/io/get_input.h"
#include "door/io/text_shapes.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/error_codes.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"

namespace splbay {
namespace {

constexpr int kPageLines = 22;

// Shows one listing line and, when it fills the page, pauses and says what the caller chose.
ListingAction ShowListingLine(const std::string& text, double& page_count) {
  ShowLine(text, kYellow);
  if (page_count == kPageLines) return ListingPause(page_count);
  return ListingAction::kGoOn;
}

}  // namespace

std::string ListingLine(const std::string& line, const std::string& volume_text) {
  return Columns(line, 1, 12) + "`" + Columns(line, 15, 13) + "` " + "|  " + Columns(line, 29, 11) +
         "|   @ VOLUME# @" + volume_text;
}

bool IsPlainVolumeToken(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 c == '-' || c == '.';
    if (!plain) return false;
  }
  return true;
}

void ShowBadVolumeNotice() {
  ClearToEol(kPromptRow, 1, kBlack);
  ShowNotice("     %}    Bad volume number or volume does not exist?}               ", kRule67, 12);
  PressEnter();
}

void IsVolumeLockedOut() {
  // A closed volume stays closed however its number is spelled: "013" and "13.0" are volume 13.
  const std::optional<int64_t> number = ParseVolumeNumber(g_app.volume_text);
  g_app.volume_value = number ? static_cast<float>(*number) : 0;
  const std::string& closed = g_app.settings.locked_volumes;
  if (closed.empty()) return;
  int words = WordCount(closed);
  for (int i = 1; i <= words; ++i) {
    std::string word = UpperCase(Trim(NthWord(closed, i)));
    g_app.volume_text = TrimRight(UpperCase(g_app.volume_text));
    if (word == g_app.volume_text || (number && ParseVolumeNumber(word) == number)) {
      g_app.locked = true;
      return;
    }
    g_app.locked = false;
  }
}

ListingAction ListingPause(double& page_count) {
  page_count = 0;
  ShowPrompt("(@<ENTER>@ continue, @<R>@estore @<S>@top, @<N>@on Stop ) ", kBrightRed);
  CursorToRow(22);
  const std::string key = GetKey();
  if (key == "N") {
    page_count = 25;  // past the pause point for the rest of this listing
  } else if (key == "S") {
    return ListingAction::kStop;
  } else if (key == "R") {
    return ListingAction::kRestore;
  }
  return ListingAction::kGoOn;
}

void VolumePrompt() {
  ShowPrompt("(Enter Volume # to View/Restore, ~<ENTER>~ to Quit) ", kYellow);
  g_app.volume_text = GetAnswer(5);
  if (g_app.volume_text.empty()) return;
  const std::optional<int64_t> number = ParseVolumeNumber(g_app.volume_text);
  g_app.volume_value = number ? static_cast<float>(*number) : 0;
  if (g_app.volume_value == 0) {
    ShowBadVolumeNotice();
    return;
  }
  IsVolumeLockedOut();
  if (g_app.locked) {
    g_app.locked = false;
    ClearToEol(kPromptRow, 1, kBlack);
    ShowNotice("   %}          That Volume Has Been Locked Out By The SysOp.   }      ", kRule67,
               12);
    PressEnter();
    return;
  }
  if (g_app.settings.restore_mode == "V") {
    WholeVolumeRestore(g_app.volume_text);
    return;
  }
  // Only a plain volume number may name the sysop's per-volume file: an answer such as "1\.."
  // must not open anything outside data_dir.
  if (IsPlainVolumeToken(g_app.volume_text) &&
      !FileMissing(g_app.settings.data_dir + g_app.volume_text)) {
    ShowVolumeFile();
  } else {
    ViewVolume();
  }
}

void ViewVolume() {
  CatalogueScan scan;
  OpenCatalogue(scan, kLocViewVolume);
  if (g_app.volume_value > g_app.settings.highest_volume) {
    CloseCatalogue(scan);
    ShowBadVolumeNotice();
    return;
  }
  // Counted across every volume that carries the number, as the pauses have always been.
  double page_count = 0;
  while (NextCatalogueLine(scan)) {
    if (!IsVolumeHeader(scan.line)) continue;
    const std::string number = VolumeNumberOf(scan.line);
    SkipCatalogueLine(scan);
    if (!SameVolumeNumber(number, g_app.volume_text)) continue;
    ClearScreen(kBlack);
    while (NextCatalogueLine(scan)) {
      page_count += 1;
      // The next header ends the listing and is not looked at again.
      if (IsVolumeHeader(scan.line)) break;
      // The volume as its header spells it, whichever spelling of the number the caller typed.
      ListingAction action = ShowListingLine(ListingLine(scan.line, number), page_count);
      if (action == ListingAction::kStop) {
        CloseCatalogue(scan);
        return;
      }
      if (action == ListingAction::kRestore) break;  // the scan still runs to the end
    }
  }
  CloseCatalogue(scan);
  RestorePrompt();
}

void ShowVolumeFile() {
  int err = 0;
  std::unique_ptr<LineSource> file =
      g_platform.files->OpenLines(ResolveDosPath(g_app.settings.data_dir + g_app.volume_text), err);
  if (!file) {
    throw FileError(err, kLocVolumeFile, g_app.settings.data_dir + g_app.volume_text);
  }
  double page_count = 0;
  ClearScreen(kBlack);
  std::string line;
  while (file->NextLine(line)) {
    page_count += 1;
    ListingAction action = ShowListingLine(line, page_count);
    if (action == ListingAction::kStop) return;
    if (action == ListingAction::kRestore) break;
  }
  file.reset();
  RestorePrompt();
}

}  // namespace splbay
