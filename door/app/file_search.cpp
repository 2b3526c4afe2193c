#include "door/app/file_search.h"

#include <string_view>

#include "door/app/catalogue_commands.h"
#include "door/app/main_menu.h"
#include "door/app/volume_browser.h"
#include "door/display/display_text.h"
#include "door/session/get_input.h"
#include "door/state.h"

namespace splbay {
namespace {

constexpr int kLocLocateFiles = 151;
constexpr int kHitsPerPage = 22;

void AskAfterHits() {
  DisplayText("(@<ENTER>@ continue, @<S>@ Stop, @<R>@ Restore) ", 12, 0, 0, 0, 23, 1, 0, 0, 0, 1);
  DisplayText("", 12, 0, 0, 0, 22, 0, 0, 0, 0, 1);
  GetInput(1, 240, 0, 0, 1, "", 0, 0, 0, 0, 0);
  NormaliseAnswer();
}

// The caller types the volume or the file afresh; nothing from the hits is carried over.
void LeadOnToRestore() {
  if (app.settings.restore_mode == "V") {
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

bool NextSearchHit(CatalogueScan& scan, const std::string& search_text) {
  while (NextCatalogueLine(scan)) {
    if (IsVolumeHeader(scan.line)) {
      SkipCatalogueLine(scan);
      app.volume_text = VolumeNumberOf(scan.line);
      IsVolumeLockedOut();
    }
    if (app.locked) continue;
    std::string_view name(scan.line);
    if (name.substr(0, 12).find(search_text) != std::string_view::npos) return true;
  }
  app.locked = false;
  return false;
}

void LocateFiles() {
  ClearToEol(23, 1, 0);
  DisplayText("(Enter file name or parts of to locate, ~<ENTER>~ to Quit) ", 14, 0, 0, 0, 23, 1, 0,
              0, 0, 1);
  GetInput(12, 240, 14, 0, 0, "", 0, 0, 0, 0, 1);
  NormaliseAnswer();
  if (kit.input.input_text.empty()) return;
  const std::string search_text = kit.input.input_text;

  CatalogueScan scan;
  OpenCatalogue(scan, kLocLocateFiles);
  bool hits_found = false;
  double hit_count = 0;
  while (NextSearchHit(scan, search_text)) {
    hits_found = true;
    hit_count += 1;
    DisplayText(ResultLine(scan.line, app.volume_text), 14, 0, 0, 0, 0, 0, 1, 0, 0, 1);
    if (hit_count == kHitsPerPage) {
      hit_count = 0;
      AskAfterHits();
      if (kit.input.input_text == "R" || kit.input.input_text == "S") {
        CloseCatalogue(scan);
        app.locked = false;
        if (kit.input.input_text == "R") LeadOnToRestore();
        return;
      }
    }
  }
  CloseCatalogue(scan);

  if (hits_found) {
    AskAfterHits();
    if (kit.input.input_text == "R") LeadOnToRestore();
    return;
  }
  DisplayText("(Sorry Text @( " + search_text + " )@ Not Found @<ENTER>@ continue) ", 12, 0, 0, 0,
              23, 1, 0, 0, 0, 1);
  GetInput(1, 240, 0, 0, 1, "", 0, 0, 0, 0, 0);
  NormaliseAnswer();
}

}  // namespace splbay
