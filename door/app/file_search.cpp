#include "door/app/file_search.h"

#include <string_view>

#include "door/app/app_state.h"
#include "door/app/catalogue_commands.h"
#include "door/app/main_menu.h"
#include "door/app/volume_browser.h"
#include "door/io/display_text.h"
#include "door/io/text_shapes.h"
#include "door/platform/error_codes.h"

namespace splbay {
namespace {

constexpr int kHitsPerPage = 22;

std::string AskAfterHits() {
  ShowPrompt("(@<ENTER>@ continue, @<S>@ Stop, @<R>@ Restore) ", kBrightRed);
  CursorToRow(22);
  return GetKey();
}

// The caller types the volume or the file afresh; nothing from the hits is carried over.
void LeadOnToRestore() {
  if (g_app.settings.restore_mode == "V") {
    VolumePrompt();
  } else {
    RestorePrompt();
  }
}

}  // namespace

std::string ResultLine(const std::string& line, const std::string& volume_text) {
  return Columns(line, 1, 12) + "`" + Columns(line, 15, 13) + "` " + "|" + Columns(line, 29, 11) +
         "|@ VOLUME# @" + volume_text;
}

// The next line that can matter: a line that may hold the text in its name field, and before it
// the header of its volume (in a closed volume only the next header). A volume header counts only
// through the last one read, so the headers of volumes without a hit may be passed over. The
// catalogue is scanned in blocks for them, and each line handed out is tested below all the same.
bool NextLineThatMatters(CatalogueScan& scan, const std::string& search_text) {
  if (!scan.source) return false;
  if (search_text.empty() && !g_app.locked) return scan.source->NextLine(scan.line);
  std::string_view needle = g_app.locked ? std::string_view() : std::string_view(search_text);
  return scan.source->NextLineLike(scan.line, needle, 12, kVolumeHeaderMark);
}

bool NextSearchHit(CatalogueScan& scan, const std::string& search_text) {
  while (NextLineThatMatters(scan, search_text)) {
    if (IsVolumeHeader(scan.line)) {
      SkipCatalogueLine(scan);
      g_app.volume_text = VolumeNumberOf(scan.line);
      IsVolumeLockedOut();
    }
    if (g_app.locked) continue;
    std::string_view name(scan.line);
    if (name.substr(0, 12).find(search_text) != std::string_view::npos) return true;
  }
  g_app.locked = false;
  return false;
}

void LocateFiles() {
  ClearToEol(kPromptRow, 1, kBlack);
  ShowPrompt("(Enter file name or parts of to locate, ~<ENTER>~ to Quit) ", kYellow);
  const std::string search_text = GetAnswer(12);
  if (search_text.empty()) return;

  CatalogueScan scan;
  OpenCatalogue(scan, kLocLocateFiles);
  bool hits_found = false;
  double hit_count = 0;
  while (NextSearchHit(scan, search_text)) {
    hits_found = true;
    hit_count += 1;
    ShowLine(ResultLine(scan.line, g_app.volume_text), kYellow);
    if (hit_count == kHitsPerPage) {
      hit_count = 0;
      const std::string answer = AskAfterHits();
      if (answer == "R" || answer == "S") {
        CloseCatalogue(scan);
        g_app.locked = false;
        if (answer == "R") LeadOnToRestore();
        return;
      }
    }
  }
  CloseCatalogue(scan);

  if (hits_found) {
    if (AskAfterHits() == "R") LeadOnToRestore();
    return;
  }
  ShowPrompt("(Sorry Text @( " + search_text + " )@ Not Found @<ENTER>@ continue) ", kBrightRed);
  GetKey();
}

}  // namespace splbay
