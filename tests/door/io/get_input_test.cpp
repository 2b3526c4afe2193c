#include "door/io/get_input.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/display_text.h"
#include "door/platform/door_error.h"
#include "door/session/start_door.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

class GetInputTest : public DoorTest {
 protected:
  GetInputTest() {
    RemoteSession();
    clock.Set(12, 0, 1);
    g_session.door_start_minute = 12 * 60;
    g_session.logon_minute = 12 * 60;
    g_output.screen_row = 10;
    g_output.screen_col = 1;
  }
  // A typed line of up to `max` characters, echoed in 14 on 0.
  std::string Line(int max) {
    return GetInput({.max_length = max, .time_limit = 240, .echo_fg = 14, .echo = true}).text;
  }
};

TEST_F(GetInputTest, EnterFromEitherSideEndsTheAnswer) {
  line.Type("ab\r");
  EXPECT_EQ(Line(0), "ab");
  console.Type("cd\r");
  EXPECT_EQ(Line(0), "cd");
}

TEST_F(GetInputTest, FullAnswerBeepsAndDropsFurtherCharacters) {
  line.Type("abcd\r");
  EXPECT_EQ(Line(3), "abc");
  // the fourth character produced a beep (an empty DisplayText with BEL) and no echo of "d"
  EXPECT_NE(line.sent.find("\a"), std::string::npos);
  EXPECT_EQ(line.sent.find("d"), std::string::npos);
}

TEST_F(GetInputTest, SingleKeyReturnsAtOnceAndEnterGivesEmpty) {
  line.Type("xy");
  EXPECT_EQ(GetInput({.max_length = 1, .time_limit = 240, .return_at_max = true}).text, "x");
  EXPECT_EQ(line.Pending(), 1u);  // "y" is left for the next prompt
  line.Type("\r");
  line.FlushInput();
  line.Type("\r");
  EXPECT_EQ(GetInput({.max_length = 1, .time_limit = 240, .return_at_max = true}).text, "");
}

TEST_F(GetInputTest, AnswerAndHowItEndedComeBackTogether) {
  // Typed text is text whatever it says; only the prompt's own limit is a time-out.
  struct Case {
    const char* typed;
    int32_t limit;
    const char* text;
    InputEnd end;
  };
  const Case cases[] = {
      {"-1\r", 240, "-1", InputEnd::kEntered}, {"0\r", 240, "0", InputEnd::kEntered},
      {"\r", 240, "", InputEnd::kEntered},     {"", 5, "", InputEnd::kTimedOut},
      {"-1", 5, "", InputEnd::kTimedOut},  // typed but never entered
  };
  for (const Case& c : cases) {
    line.FlushInput();
    line.Type(c.typed);
    const InputResult result = GetInput({.time_limit = c.limit, .echo_fg = 14, .echo = true});
    EXPECT_EQ(result.text, c.text) << "typed \"" << c.typed << "\"";
    EXPECT_EQ(result.end, c.end) << "typed \"" << c.typed << "\"";
  }
}

TEST_F(GetInputTest, LostLineEndsTheSessionInsteadOfAnswering) {
  line.Type("-1");
  line.carrier = false;
  try {
    GetInput({.time_limit = 240, .echo_fg = 14, .echo = true});
    FAIL() << "GetInput answered after the line was lost";
  } catch (const ProgramEnd&) {
  }
  EXPECT_NE(console.output.find("Carrier lost"), std::string::npos);
}

TEST_F(GetInputTest, IgnoresControlsAndHighCharactersAndDelErases) {
  // DEL is what PuTTY, xterm and the Linux console send for Backspace.
  line.Type(std::string("ax\x01\x09\x1b\x80\xff") + "\x7f" + "b\r");
  EXPECT_EQ(Line(0), "ab");
}

TEST_F(GetInputTest, LocalKeyWinsOverCallerInTheSamePass) {
  line.Type("r");
  console.Type("l");
  line.Type("\r");
  EXPECT_EQ(Line(0), "l");
}

TEST_F(GetInputTest, BackspaceEditsBothScreens) {
  line.Type("abc\b\bz\r");
  EXPECT_EQ(Line(0), "az");
  EXPECT_NE(line.sent.find("\b \b"), std::string::npos);
}

TEST_F(GetInputTest, BackspaceWithLocalDisplayOffStillMovesTheCaller) {
  g_session.screen_display = 0;
  g_output.screen_col = 5;
  line.Type("ab\bc\r");
  EXPECT_EQ(Line(0), "ac");
  // "c" is echoed where "b" was: column 6, not 7
  EXPECT_NE(line.sent.find("\x1b[10;6f\x1b[1;33;40mc"), std::string::npos);
}

TEST_F(GetInputTest, WordWrapKeepsBlanksAndBackspaceBringsTheLineBack) {
  std::string first(70, 'a');
  line.Type(first + " hello world\r");
  EXPECT_EQ(Line(0), first + " hello world");
  // the wrapped word was written again at the start of the next line
  EXPECT_NE(line.sent.find("\x1b[11;1f\x1b[1;33;40mwo"), std::string::npos);

  g_output.screen_row = 5;
  g_output.screen_col = 1;
  // The third backspace empties the moved word and brings the first line back with its blank.
  line.Type(first + " hello wor" + std::string(3, '\b') + "X\r");
  EXPECT_EQ(Line(0), first + " hello X");
}

TEST_F(GetInputTest, PerCallLimitAnswersMinusOneWhenTypingGoesOn) {
  // A caller who keeps typing but never presses Enter.
  clock.on_advance = [this](double) {
    if (line.Pending() == 0) line.Type("k");
  };
  EXPECT_EQ(GetInput({.time_limit = 5, .echo_fg = 14, .echo = true}).end, InputEnd::kTimedOut);
}

TEST_F(GetInputTest, WaitsInsteadOfSpinning) {
  // No key at all: the per-call limit ends the wait after about six seconds, and the loop slept
  // between passes instead of running thousands of them.
  EXPECT_EQ(GetInput({.max_length = 1, .time_limit = 5, .return_at_max = true}).end,
            InputEnd::kTimedOut);
  EXPECT_GE(clock.waits, 5);
  EXPECT_LE(clock.waits, 8);
}

TEST_F(GetInputTest, CallerBackspacesDoNotCountAsActivity) {
  double next = 10;
  clock.on_advance = [&](double t) {
    if (t > 400) throw std::runtime_error("backspaces kept the session alive");
    if (t >= next) {
      line.Type("\b");
      next += 10;
    }
  };
  EXPECT_THROW(GetInput({.echo_fg = 14, .echo = true}), ProgramEnd);
  EXPECT_NE(line.sent.find("Keyboard timeout after"), std::string::npos);
  EXPECT_GE(clock.Monotonic(), 240);
  EXPECT_LE(clock.Monotonic(), 260);  // the time-out's own pause and port refreshes add a little
}

TEST_F(GetInputTest, ALongShellDoesNotUseUpThePromptsOwnLimit) {
  // The sysop spends five minutes in the shell while the caller sits at a 240-second prompt;
  // afterwards the caller answers the "I'm back" pause and then the prompt itself.
  g_start.command_line.sysop_shell = true;
  processes.during_shell = [this] { clock.Advance(300); };
  line.on_send = [this](std::string_view sent) {
    if (sent.find("Press (") != std::string_view::npos) line.Type("\rok\r");
  };
  console.Type("\x1b[15~");
  const InputResult answer = GetInput({.time_limit = 240, .echo_fg = 14, .echo = true});
  EXPECT_EQ(processes.shells_run, 1);
  EXPECT_EQ(answer.text, "ok");
  EXPECT_EQ(answer.end, InputEnd::kEntered);
}

TEST_F(GetInputTest, AnswerTypedBeforeTheShellIsKept) {
  // The sysop's shell and its pause come between two halves of the caller's answer.
  g_start.command_line.sysop_shell = true;
  line.on_send = [this](std::string_view sent) {
    if (sent.find("Press (") != std::string_view::npos) line.Type("\rTIAL\r");
  };
  line.Type("PAR");
  clock.on_advance = [this](double) {
    if (line.Pending() == 0 && processes.shells_run == 0 && console.Pending() == 0)
      console.Type("\x1b[15~");
  };
  EXPECT_EQ(GetInput({.time_limit = 240, .echo_fg = 14, .echo = true}).text, "PARTIAL");
  EXPECT_EQ(processes.shells_run, 1);
}

// Without --sysop-shell the shell key runs nothing: a door whose console is by mistake the
// caller's own terminal must not give the caller a shell. Only the sysop's last row says why.
TEST_F(GetInputTest, ShellKeyIsOffUnlessAskedFor) {
  for (const bool asked : {false, true}) {
    g_start.command_line.sysop_shell = asked;
    processes.shells_run = 0;
    line.sent.clear();
    line.on_send = [this](std::string_view sent) {
      if (sent.find("Press (") != std::string_view::npos) line.Type("\r");
    };
    console.Type("\x1b[15~");
    line.Type("x");
    clock.on_advance = [this](double) {
      if (line.Pending() == 0) line.Type("\r");
    };
    GetInput({.time_limit = 240, .echo_fg = 14, .echo = true});
    EXPECT_EQ(processes.shells_run, asked ? 1 : 0) << asked;
    EXPECT_EQ(line.sent.find("exited to DOS") != std::string::npos, asked) << asked;
    EXPECT_EQ(LocalRowText(25).find("--sysop-shell") != std::string::npos, !asked) << asked;
  }
}

TEST_F(GetInputTest, KeyCodesOfTerminalKeys) {
  struct {
    std::string typed;
    int code;
  } cases[] = {
      {"\x1b[A", 18432},   {"\x1b[B", 20480},   {"\x1b[D", 19200},   {"\x1b[C", 19712},
      {"\x1b[H", 18176},   {"\x1bOR", 15616},   {"\x1b[14~", 15872}, {"\x1b[15~", 16128},
      {"\x1b[18~", 16640}, {"\x1b[19~", 16896}, {"\x1b[20~", 17152}, {"\x1b[21~", 17408},
      {"\x1bx", 11520},    {"\x1bn", 12544},    {"\x1b", 27},        {"q", 'q'},
  };
  for (const auto& c : cases) {
    console.Type(c.typed);
    EXPECT_EQ(KeyCode(ReadLocalKey()), c.code) << c.typed.substr(1);
    EXPECT_EQ(console.Pending(), 0u);
  }
}

TEST_F(GetInputTest, ScriptedConsoleTakesBytesAsTheyAre) {
  console.terminal = false;
  console.Type("\x1b[A\n");
  EXPECT_EQ(ReadLocalKey(), "\x1b");
  EXPECT_EQ(ReadLocalKey(), "[");
  EXPECT_EQ(ReadLocalKey(), "A");
  EXPECT_EQ(ReadLocalKey(), "\r");
}

TEST_F(GetInputTest, PressEnterClearsRow23AndPutsTheCounterBack) {
  g_session.local_mode = 1;
  g_output.screen_row = 7;
  g_output.screen_col = 12;
  console.Type("\r");
  PressEnter();
  EXPECT_EQ(g_output.screen_row, 7);
  EXPECT_EQ(g_output.screen_col, 12);
  EXPECT_EQ(LocalRowText(23), std::string(80, ' '));
  // The pause's own missing line end does not carry over to the next answer.
  console.Type("ab\r");
  EXPECT_EQ(GetInput({.time_limit = 240, .echo_fg = 14, .echo = true}).text, "ab");
  EXPECT_EQ(g_output.screen_row, 8);
}

TEST_F(GetInputTest, PressEnterWithoutAnsi) {
  g_session.ansi = 0;
  g_output.screen_row = 5;
  line.Type("\r");
  PressEnter();
  EXPECT_NE(line.sent.find(std::string(27, ' ') + " Press (ENTER) to Continue \r\n"),
            std::string::npos);
}

TEST_F(GetInputTest, PressEnterOrStopLeavesTheKey) {
  line.Type("e");
  EXPECT_TRUE(PressEnterOrStop());
  line.Type("\r");
  EXPECT_FALSE(PressEnterOrStop());
  EXPECT_NE(line.sent.find(" Press ("), std::string::npos);
}

TEST_F(GetInputTest, HangUpWhileWaitingEndsTheSession) {
  line.carrier = false;
  EXPECT_THROW(Line(0), ProgramEnd);
}

}  // namespace
}  // namespace splbay
