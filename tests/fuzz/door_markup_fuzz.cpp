// Fuzzes the colour markup renderer and the whole output step behind it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/platform/platform.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  if (size < 4) return 0;
  int fg = data[0] % 40 - 4;
  int bg = data[1] % 20 - 2;
  int flags = data[2];
  int row = data[3] % 30;
  std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

  splbay::testing::FakeClock clock;
  splbay::testing::FakeFileSystem files;
  splbay::testing::FakeProcesses processes;
  splbay::testing::FakeConsole console;
  splbay::testing::FakeCallerLine line;
  g_platform = Platform{&clock, &files, &processes, &console, &line};
  ResetState();
  ResetLocalScreen();
  line.Open(LineSettings{});
  g_session.ansi = (flags & 1) ? -1 : 0;
  g_session.colour = (flags & 2) ? -1 : 0;
  g_session.screen_display = -1;

  RenderedText r = RenderMarkup(text, fg, bg, flags & 4, flags & 8, flags & 16);
  if (!(flags & 8) && r.plain != text) __builtin_trap();
  if (r.plain.size() > text.size()) __builtin_trap();

  DisplayText(text, {.fg = fg,
                     .bg = bg,
                     .blink = (flags & 4) != 0,
                     .beep = (flags & 32) != 0,
                     .row = row,
                     .col = data[3] % 90,
                     .newline = (flags & 64) != 0,
                     .centre = (flags & 128) != 0,
                     .markup = (flags & 8) != 0});
  if (g_output.screen_row < 1 || g_output.screen_row > 23 || g_output.screen_col < 1 ||
      g_output.screen_col > 80)
    __builtin_trap();
  // The local copy is what the caller got, apart from the caller's bell.
  auto without_bells = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\a'), s.end());
    return s;
  };
  // A terminal neither homes on a full clear nor clears on a form feed, as ANSI.SYS and a BBS
  // terminal do: the console gets the clear with its cursor home instead.
  // A form feed inside an unfinished escape sequence is part of that sequence on both sides and
  // reaches the console as it is. Both sides are brought to one form: every form feed a clear, and
  // a clear followed by cursor-homes a bare clear.
  auto as_ansi_sys = [](std::string s) {
    for (size_t at = 0; (at = s.find('\f', at)) != std::string::npos; at += 4)
      s.replace(at, 1, "\x1b[2J");
    for (size_t at = 0; (at = s.find("\x1b[2J\x1b[H", at)) != std::string::npos;)
      s.erase(at + 4, 3);
    return s;
  };
  // Text with escapes or controls of its own reaches the console only in part (what the console
  // would act on beyond showing text is kept from it), so the comparison holds for other text.
  const bool plain_text = std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == 0x1b ||
           (b < 0x20 && b != '\r' && b != '\n' && b != '\a' && b != '\f' && b != '\t' &&
            b != '\b') ||
           (b >= 0x7f && b <= 0x9f);
  });
  std::string sent = as_ansi_sys(without_bells(line.sent));
  if (plain_text &&
      as_ansi_sys(without_bells(console.output)).find(sent.substr(0, sent.find("\r\n"))) ==
          std::string::npos)
    __builtin_trap();
  // Whatever the text, the sysop's terminal gets no string command, 8-bit control or control
  // byte it does not need.
  for (size_t i = 0; i < console.output.size(); ++i) {
    const auto b = static_cast<unsigned char>(console.output[i]);
    if (b >= 0x80 && b <= 0x9f) __builtin_trap();
    if (b < 0x20 && b != '\r' && b != '\n' && b != '\a' && b != '\b' && b != '\t' && b != 0x1b)
      __builtin_trap();
    if (b == 0x1b && i + 1 < console.output.size() && console.output[i + 1] != '[' &&
        console.output[i + 1] != '7' && console.output[i + 1] != '8')
      __builtin_trap();
  }
  g_platform = Platform{};
  return 0;
}
