/*
 * Renders received bytes on a libvterm screen when built with SPLBAY_HAVE_VTERM; otherwise a stub
 * reports itself unavailable and returns blank rows and default cells. Feed passes bytes to
 * libvterm and flushes damage. Whatever the emulator sends back, such as cursor reports, collects
 * in Impl's reply string until TakeReplies empties it. At reads one 1-based cell and converts its
 * colours to PC numbers; Row and Dump build text from those cells.
 */
#include "tests/e2e/vt_screen.h"

#include <cstdio>

#ifdef SPLBAY_HAVE_VTERM
#include <vterm.h>
#endif

namespace splbay::e2e {

#ifdef SPLBAY_HAVE_VTERM
struct VtScreen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  std::string replies;
};

namespace {
// libvterm's output callback: `user` is Impl::replies, so each reply the emulator would send to
// the host piles up there.
void KeepOutput(const char* bytes, size_t length, void* user) {
  static_cast<std::string*>(user)->append(bytes, length);
}

// One to four bytes by size of the code point; U+2500 (below 0x10000) gives E2 94 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// ANSI colour index (0 black, 1 red, ..., 6 cyan) to the PC colour number (1 blue, 4 red, ...).
int PcColour(const VTermColor& c, bool bold, bool is_fg) {
  // Indexed by ANSI colour: red (1) maps to PC 4, yellow (3) to PC 6.
  static const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int base;
  if (is_fg && VTERM_COLOR_IS_DEFAULT_FG(&c)) {
    base = 7;
  } else if (!is_fg && VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    base = 0;
  } else if (VTERM_COLOR_IS_INDEXED(&c)) {
    int idx = c.indexed.idx;
    if (idx < 8) {
      base = kAnsiToPc[idx];
    } else if (idx < 16) {
      // Bright ANSI colours take the PC bright range: index 9 gives 4 + 8 = 12.
      base = kAnsiToPc[idx - 8] + 8;
    } else {
      // -1 marks a colour outside the 16-colour palette.
      base = -1;
    }
  } else {
    base = -1;  // an RGB colour: not something the door sends
  }
  // Only a foreground in 0-7 is lifted by bold: bold red gives 12, while the background never gets
  // the bold flag.
  if (is_fg && bold && base >= 0 && base < 8) base += 8;
  return base;
}
}  // namespace

VtScreen::VtScreen(int rows, int cols, bool utf8)
    : impl_(std::make_unique<Impl>()), rows_(rows), cols_(cols) {
  impl_->vt = vterm_new(rows, cols);
  vterm_set_utf8(impl_->vt, utf8 ? 1 : 0);
  vterm_output_set_callback(impl_->vt, KeepOutput, &impl_->replies);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  vterm_screen_reset(impl_->screen, 1);
}

VtScreen::~VtScreen() {
  if (impl_ && impl_->vt) vterm_free(impl_->vt);
}

bool VtScreen::Available() {
  return true;
}

void VtScreen::Feed(std::string_view bytes) {
  vterm_input_write(impl_->vt, bytes.data(), bytes.size());
  // Flushed so that At and Row see the bytes just fed.
  vterm_screen_flush_damage(impl_->screen);
}

std::string VtScreen::TakeReplies() {
  std::string replies;
  replies.swap(impl_->replies);
  return replies;
}

VtScreen::Cell VtScreen::At(int row, int col) const {
  Cell out;
  VTermScreenCell cell{};
  // libvterm counts from 0, callers from 1.
  VTermPos pos{row - 1, col - 1};
  // When libvterm gives no cell, the default Cell returns: empty text, fg 7, bg 0.
  if (!vterm_screen_get_cell(impl_->screen, pos, &cell)) return out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
    out.text += static_cast<char32_t>(cell.chars[i]);
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  out.fg = PcColour(cell.fg, out.bold, true);
  out.bg = PcColour(cell.bg, false, false);
  return out;
}

std::string VtScreen::Row(int row) const {
  std::string out;
  for (int col = 1; col <= cols_; ++col) {
    Cell c = At(row, col);
    // An empty cell still takes one column, so later text keeps its place.
    if (c.text.empty()) {
      out += ' ';
    } else {
      for (char32_t ch : c.text) AppendUtf8(out, ch);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
#else
struct VtScreen::Impl {};
VtScreen::VtScreen(int rows, int cols, bool) : rows_(rows), cols_(cols) {}
VtScreen::~VtScreen() = default;
bool VtScreen::Available() {
  return false;
}
void VtScreen::Feed(std::string_view) {}
std::string VtScreen::TakeReplies() {
  return {};
}
VtScreen::Cell VtScreen::At(int, int) const {
  return {};
}
std::string VtScreen::Row(int) const {
  return {};
}
#endif

std::string VtScreen::Dump() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    char num[16];
    // Row 1 is labelled " 1|".
    std::snprintf(num, sizeof num, "%2d|", r);
    out += num + Row(r) + "\n";
  }
  return out;
}

}  // namespace splbay::e2e
