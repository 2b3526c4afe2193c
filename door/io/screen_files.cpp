// The sysop's screen files: sent raw in blocks (menus, help) or shown page by page (text files).
#include "door/io/screen_files.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "door/console/colours.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/io/get_input.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/error_codes.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"
#include "door/session_record.h"

namespace splbay {
namespace {

constexpr size_t kBlockSize = 256;
constexpr int kPageLines = 21;
constexpr size_t kAnimationChunk = 4096;
constexpr char kEndOfFile = 26;

void NotFoundNotice() {
  SendNewLines(1);
  DisplayText("File not found!", {.fg = kBrightRed,
                                  .bg = kBlack,
                                  .beep = true,
                                  .newline = true,
                                  .centre = true});  // with a beep
  DelaySeconds(2);
}

bool IsCallerStopKey(int c) {
  return c == 'Q' || c == 'q' || c == 'X' || c == 'x' || c == ' ';
}

// The same bytes on the local console (while it mirrors the session) and to the caller.
void ShowBoth(std::string_view bytes) {
  if (g_session.screen_display) LocalWrite(bytes);
  if (!g_session.local_mode) SerialSend(bytes);
}

std::unique_ptr<LineSource> OpenText(const std::string& path, const std::string& name) {
  int err = 0;
  std::unique_ptr<LineSource> source = g_platform.files->OpenLines(path, err);
  if (!source) throw FileError(err, kLocShowText, name);
  return source;
}

// Cursor movement (up, down, right, left, and save position written either way) makes a file
// an animation that has to reach the terminal in one piece.
bool MovesCursor(std::string_view line) {
  for (size_t i = line.find('\x1b'); i != std::string_view::npos; i = line.find('\x1b', i + 1)) {
    if (i + 2 >= line.size() || line[i + 1] != '[') continue;
    char c = line[i + 2];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'A' || c == 'B' || c == 'C' || c == 'D' || c == 'S') return true;
  }
  return false;
}

}  // namespace

void SendScreenFile(const std::string& name, int pause) {
  const std::string dos_name = Trim(name);
  if (!FileCanOpen(dos_name)) {
    NotFoundNotice();
    return;
  }
  const std::string path = ResolveDosPath(dos_name);
  int64_t length = 0;
  int err = g_platform.files->Size(path, length);
  if (err != 0) throw FileError(err, kLocSendScreen, dos_name);

  LocalSetWindow(1, 25);
  std::string block;
  for (int64_t position = 0; position < length;) {
    if (!g_session.local_mode && IsCallerStopKey(SerialRead())) break;
    if (!ReadLocalKey().empty()) break;
    err = g_platform.files->ReadAt(path, position, kBlockSize, block);
    if (err != 0) {
      LocalSetWindow(1, 23);
      throw FileError(err, kLocSendScreen, dos_name);
    }
    if (block.empty()) break;  // the file got shorter while it was shown
    position += static_cast<int64_t>(block.size());
    // The end-of-file mark ends the screen; whatever follows it (a SAUCE record) is not shown.
    size_t mark = block.find(kEndOfFile);
    bool last = position >= length;
    if (mark != std::string::npos) {
      block.resize(mark);
      last = true;
    }
    if (!block.empty()) ShowBoth(block);
    if (last) break;
  }
  LocalSetWindow(1, 23);
  if (pause == 1) PressEnter();
}

namespace {

// A file that moves the cursor anywhere is an animation: shown in one piece, not page by page.
bool IsAnimation(const std::string& path, const std::string& dos_name) {
  std::unique_ptr<LineSource> scan = OpenText(path, dos_name);
  std::string line;
  while (scan->NextLine(line))
    if (MovesCursor(line)) return true;
  return false;
}

// Line ends are dropped; the text goes out in pieces so a file of any size can be shown.
void ShowAnimation(LineSource& text) {
  int64_t lines = 0;
  std::string joined, line;
  while (text.NextLine(line)) {
    ++lines;
    joined += line;
    if (joined.size() >= kAnimationChunk) {
      ShowBoth(joined);
      joined.clear();
    }
  }
  if (!joined.empty()) ShowBoth(joined);
  if (g_session.screen_display) LocalWrite("\r\n");
  if (!g_session.local_mode) SerialSend(std::string_view("\0", 1));
  g_output.screen_row = static_cast<int16_t>(std::min<int64_t>(lines, INT16_MAX));
}

// Page by page, with the caller's choice to go on or end ("E") after each full page.
void ShowPages(LineSource& text) {
  int page_lines = 0;
  std::string line;
  while (text.NextLine(line)) {
    if (g_session.screen_display) LocalWrite(line + "\r\n");
    if (!g_session.local_mode) SerialSend(line + std::string("\0\r\n", 3));
    ++g_output.screen_row;
    g_output.screen_col = 1;
    if (++page_lines < kPageLines) continue;
    page_lines = 0;
    if (PressEnterOrStop()) break;
    ClearScreen(kBlack);
  }
}

}  // namespace

void ShowTextFile(const std::string& name) {
  const std::string dos_name = Trim(name);
  if (!FileCanOpen(dos_name)) {
    NotFoundNotice();
    return;
  }
  const std::string path = ResolveDosPath(dos_name);
  ClearScreen(kBlack);
  const bool animation = IsAnimation(path, dos_name);
  std::unique_ptr<LineSource> text = OpenText(path, dos_name);
  if (animation) {
    ShowAnimation(*text);
  } else {
    ShowPages(*text);
  }
  text.reset();
  PressEnter();
}

}  // namespace splbay
