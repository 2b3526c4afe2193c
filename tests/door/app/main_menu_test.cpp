/*
 * Runs MainMenu against the fake caller line and checks what it sends and the exit code it ends
 * with: the minutes-left prompt, quitting, hanging up, an invalid key, the keyboard timeout,
 * answer normalising and the framed notice. The door ends by throwing ProgramEnd, which Run turns
 * back into its exit code.
 */
#include "door/app/main_menu.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "door/app/app_state.h"
#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/exit_code.h"
#include "door/session/exit_door.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

class MainMenuTest : public DoorTest {
 protected:
  // The caller has 9 minutes left, the fake clock and the door both start at 12:00, and Main and
  // MainG are the plain and colour menu screens.
  MainMenuTest() {
    RemoteSession();
    g_session.drop_kind = DropFormat::kDoorSys;
    g_session.drop_file_path = "DOOR.SYS";
    g_session.minutes_left = 9;
    clock.Set(12, 0, 0);
    g_session.door_start_minute = 12 * 60;
    g_session.logon_minute = 12 * 60;
    g_session.minutes_at_start = 9;
    files.files["Main"] = "MENU";
    files.files["MainG"] = "COLOUR MENU";
  }
  // Answers each menu prompt with the next key (keys typed earlier would stop the menu's screen
  // file, as a waiting key does).
  void AnswerMenu(std::vector<std::string> keys) {
    // The key list is captured by value along with its own counter, and a key is typed only when a
    // prompt is sent, so each prompt gets the next key and later sends type nothing.
    line.on_send = [this, keys, n = size_t{0}](std::string_view sent) mutable {
      if (n < keys.size() && (sent.find("Menu Command? ") != std::string_view::npos ||
                              sent.find("Press (") != std::string_view::npos))
        line.Type(keys[n++]);
    };
  }
  int Run() {
    try {
      MainMenu();
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    // -1 marks a menu that returned instead of ending the door.
    return -1;
  }
};

TEST_F(MainMenuTest, PromptShowsTheMinutesLeft) {
  AnswerMenu({"q"});
  EXPECT_EQ(Run(), 254);
  EXPECT_NE(line.sent.find("MENU"), std::string::npos);
  EXPECT_NE(
      line.sent.find("\x1b[23;1f\x1b[1;33;40m(\x1b[0m\x1b[1;31;40m 9\x1b[0m\x1b[1;33;40m min. "
                     "left ) > Menu Command? \x1b[0m"),
      std::string::npos);
}

TEST_F(MainMenuTest, QuitAndGoodbye) {
  struct {
    const char* key;
    int code;
    const char* said;
  } cases[] = {{"Q", 254, "Thank you for using"},
               {"q", 254, "Please wait while"},
               {"g", 62, "ATH1\r\n"},
               {"G", 62, "Thanks for calling, JOHN!"}};
  // Each case starts from a door that has not begun exiting, with no logoff request and the line
  // reopened with carrier watched, because the case before it ended the door.
  for (const auto& c : cases) {
    line.sent.clear();
    g_exit_door.in_progress = false;
    g_session.logoff_requested = 0;
    g_line.carrier_armed = true;
    line.Open(LineSettings{});
    AnswerMenu({c.key});
    EXPECT_EQ(Run(), c.code) << c.key;
    EXPECT_NE(line.sent.find(c.said), std::string::npos) << c.key;
  }
}

TEST_F(MainMenuTest, InvalidEntryNamesTheCallerAndShowsTheMenuAgain) {
  g_app.colour_suffix = "G";
  // The Enter typed after the invalid entry answers its Press prompt, and the menu is drawn again
  // before Q ends the door.
  AnswerMenu({"Z", "\r", "Q"});
  EXPECT_EQ(Run(), 254);
  EXPECT_NE(line.sent.find("Invalid Entry JOHN, Please try again."), std::string::npos);
  size_t first = line.sent.find("COLOUR MENU");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(line.sent.find("COLOUR MENU", first + 1), std::string::npos);
}

TEST_F(MainMenuTest, KeyboardTimeout) {
  // Nothing typed: the inactivity limit ends the door in the same second as the prompt's own
  // limit, and comes first; it sets no exit code of its own.
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(line.sent.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos);
}

// Answers are trimmed and upper-cased, and a typed -1 comes back as text; only a timed-out answer
// ends the door, with exit code 254.
TEST_F(MainMenuTest, MinusOneTypedIsTextAndOnlyTheTimeOutEndsTheDoor) {
  EXPECT_EQ(NormaliseAnswer({" -1 ", InputEnd::kEntered}), "-1");
  EXPECT_EQ(NormaliseAnswer({" q ", InputEnd::kEntered}), "Q");
  EXPECT_EQ(line.sent.find("Keyboard timeout"), std::string::npos);
  EXPECT_EQ(g_exit.exit_code, 0);
  EXPECT_THROW(NormaliseAnswer({"", InputEnd::kTimedOut}), ProgramEnd);
  EXPECT_NE(line.sent.find("Keyboard timeout after 4.0 minutes..."), std::string::npos);
  EXPECT_EQ(g_exit.exit_code, 254);
}

TEST_F(MainMenuTest, NoticeFrameSendsBothRulesAndTheCentredMessage) {
  // The rules: three dashes, character 233, dashes, character 233, three dashes.
  const std::string rule67 = "---\xe9" + std::string(59, '-') + "\xe9---";
  const std::string rule80 = "---\xe9" + std::string(72, '-') + "\xe9---";
  const std::string red_on_cyan = "\x1b[0;31;46m";
  // A 67-wide rule at row 12 puts the rules on rows 12 and 14 at column 6, with the message on row
  // 13 between them.
  ShowNotice("%}HELLO}", kRule67, 12);
  EXPECT_NE(line.sent.find("\x1b[12;6f" + red_on_cyan + rule67 + "\x1b[0m"), std::string::npos);
  // "HELLO" centred, a blinking bright-white span on the frame's cyan.
  EXPECT_NE(line.sent.find("\x1b[13;37f" + red_on_cyan + "\x1b[0m\x1b[1;37;46m\x1b[5;37;46mHELLO" +
                           "\x1b[0m" + red_on_cyan + "\x1b[0m"),
            std::string::npos);
  EXPECT_NE(line.sent.find("\x1b[14;6f" + red_on_cyan + rule67 + "\x1b[0m"), std::string::npos);
  line.sent.clear();
  ShowNotice("X", kRule80, 1);  // a full-width rule starts in column 1
  EXPECT_NE(line.sent.find("\x1b[1;1f" + red_on_cyan + rule80 + "\x1b[0m"), std::string::npos);
  EXPECT_NE(line.sent.find("\x1b[3;1f" + red_on_cyan + rule80 + "\x1b[0m"), std::string::npos);
}

TEST_F(MainMenuTest, PromptShowsThreeDigitMinutesAfterTheSignPosition) {
  // The minutes are printed with a leading space where a sign would go, so 9 shows as " 9" and 120
  // as " 120".
  g_session.minutes_left = 120;
  g_session.minutes_at_start = 120;
  AnswerMenu({"q"});
  EXPECT_EQ(Run(), 254);
  EXPECT_NE(line.sent.find("(\x1b[0m\x1b[1;31;40m 120\x1b[0m\x1b[1;33;40m min. left ) > Menu "
                           "Command? \x1b[0m"),
            std::string::npos);
}

}  // namespace
}  // namespace splbay
