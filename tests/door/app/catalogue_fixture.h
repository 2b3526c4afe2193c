// A catalogue door session for the tests of the catalogue commands: a remote ANSI colour caller,
// the door's settings as a sysop would write them, and builders for catalogue lines.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "door/app/app_state.h"
#include "door/app/reset_state.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay::testing {

// The text a terminal would show: escape sequences, zero bytes and line ends taken out.
inline std::string ScreenText(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() &&
             !((bytes[i] >= 'A' && bytes[i] <= 'Z') || (bytes[i] >= 'a' && bytes[i] <= 'z')))
        ++i;
      continue;
    }
    if (c == '\0' || c == '\r' || c == '\n') continue;
    out += c;
  }
  return out;
}

inline size_t CountOf(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A file line of the catalogue: name in 1-12, size right-aligned in 13-26, date in 29-39, time
// in 40-49, tape directory from 50.
inline std::string FileLine(const std::string& name, const std::string& size,
                            const std::string& date = "12-10-93",
                            const std::string& dir = "\\DOS\\") {
  auto pad = [](std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  };
  std::string size_field = size.size() < 14 ? std::string(14 - size.size(), ' ') + size : size;
  return pad(name, 12) + size_field + "  " + pad(date, 11) + pad("  5:30p", 10) + dir;
}

inline std::string Header(const std::string& number) {
  return "************Volume #" + number;
}
inline std::string SizeLine(const std::string& size) {
  return "************" + size;
}

inline std::string DosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

class CatalogueTest : public DoorTest {
 protected:
  CatalogueTest() {
    RemoteSession();
    g_session.drop_kind = DropFormat::kChainTxt;  // nothing to write back at the end
    g_session.minutes_left = 60;          // the fake clock starts at 20:00, when the door started
    g_session.door_start_minute = 20 * 60;
    g_session.logon_minute = 20 * 60;
    processes.env["SPLBAY_DRIVE_C"] = "c";
    files.dirs.insert("c");
    files.dirs.insert("c/RESTORE");
    g_app.settings.restore_mode = "F";
    g_app.settings.redirect_to_port = "N";
    g_app.settings.user_bytes = "N";
    g_app.settings.restore_dir = "C:\\RESTORE\\";
    g_app.settings.restore_drive = "C";
    g_app.settings.data_dir = "";
    g_app.settings.highest_volume = 10;
    g_app.settings.batch_lines = {"@ECHO OFF",  "CD \\TAPE", "(restore command)",
                                  "DEL LOCKED", "CD \\",     "EXIT"};
    g_app.port_digit = "1";
    g_app.prompt_word = "Enter File Name to ";
    g_app.colour_suffix = "G";
    line.on_send = [this](std::string_view bytes) {
      if (!replies_.empty() && bytes.find(replies_.front().prompt) != std::string_view::npos) {
        line.Type(replies_.front().keys);
        replies_.pop_front();
      }
    };
  }

  // The caller types `keys` when a text holding `prompt` is next sent (in this order), so no
  // screen file in between can take them for a stop key.
  void WhenShown(const std::string& prompt, const std::string& keys) {
    replies_.push_back({prompt, keys});
  }
  size_t Unanswered() const { return replies_.size(); }

  void SetCatalogue(const std::vector<std::string>& lines) {
    files.files["TAPELIST.LST"] = DosText(lines);
  }
  // Keys the caller types, consumed by the door's prompts in order.
  void Type(const std::string& keys) { line.Type(keys); }
  std::string Seen() const { return ScreenText(line.sent); }

 private:
  struct Reply {
    std::string prompt;
    std::string keys;
  };
  std::deque<Reply> replies_;
};

// Prompt pieces that reach the caller in one piece.
inline const char kPressEnter[] = " Press (";
inline const char kListingPause[] = "on Stop ) ";
inline const char kRestorePromptEnd[] = "to Quit ) > ";
inline const char kConfirmQuestion[] = " (Y/N) >";
inline const char kHitsPrompt[] = " Restore) ";
inline const char kVolumePrompt[] = "(Enter Volume # to View/Restore, ";
inline const char kSearchPrompt[] = "(Enter file name or parts of to locate, ";

}  // namespace splbay::testing
