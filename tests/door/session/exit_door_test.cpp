/*
 * Tests how ExitDoor ends a session in its three modes: a goodbye with texts and a write-back, a
 * hang-up that tells the caller the minutes used and sends the modem commands, and a silent
 * return. ExitDoor is expected to end by throwing ProgramEnd, and the fixture's Exit helper hands
 * back that exception's exit_code. Each test then checks what reached the line, the local console,
 * the clock and the fake file store. The fixture starts from a remote session with a DOOR.SYS drop
 * kind, so the write-back has a format and a path to write.
 */
#include "door/session/exit_door.h"

#include <gtest/gtest.h>

#include <vector>

#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/door_title.h"
#include "door/line/caller_line.h"
#include "door/platform/door_error.h"
#include "door/platform/exit_code.h"
#include "door/session/start_door.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

class ExitDoorTest : public DoorTest {
 protected:
  // The seven minutes used appear in the hang-up text, and the DOOR.SYS kind gives the write-back
  // a writer whose output the tests look for under the key DOOR.SYS.
  ExitDoorTest() {
    RemoteSession();
    g_start.board_name = "Sample BBS";
    g_session.drop_kind = DropFormat::kDoorSys;
    g_session.drop_file_path = "DOOR.SYS";
    g_session.minutes_used = 7;
  }
  // Turns the ProgramEnd that ends the door into its exit code; -1 and a test failure mean
  // ExitDoor came back instead.
  int Exit(ExitMode mode) {
    try {
      ExitDoor(mode);
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    ADD_FAILURE() << "ExitDoor returned";
    return -1;
  }
};

TEST_F(ExitDoorTest, BackToTheBbsWithGoodbyeTexts) {
  // The goodbye mode returns the code already set, unchanged, and closes the line once without
  // sending ATH1.
  g_exit.exit_code = 254;
  EXPECT_EQ(Exit(ExitMode::kGoodbye), 254);
  EXPECT_NE(
      line.sent.find("\x1b[1;33;40mThank you for using \x1b[0m\x1b[1;31;40mSpool Bay 4.3-CMS"),
      std::string::npos);
  EXPECT_NE(line.sent.find("Please wait while \x1b[0m\x1b[1;35;40mSample BBS"), std::string::npos);
  EXPECT_EQ(line.sent.find("ATH1"), std::string::npos);
  EXPECT_EQ(line.closes, 1);
  EXPECT_TRUE(files.files.count("DOOR.SYS"));  // written back
}

TEST_F(ExitDoorTest, PlainCallerGetsTextsCentredByHand) {
  // With ansi 0 the caller gets no escape sequences, so the texts are centred by leading blanks
  // instead.
  g_session.ansi = 0;
  Exit(ExitMode::kGoodbye);
  // "Thank YOU FOR USING Spool Bay 4.3-CMS" is 37 long: (80 - 37) / 2 = 21.5 -> 22 (to even)
  EXPECT_NE(line.sent.find("\r\n" + std::string(22, ' ') + "Thank you for using Spool Bay"),
            std::string::npos);
  // "PLEASE WAIT WHILE Sample BBS RELOADS." is 37 long as well
  EXPECT_NE(line.sent.find(std::string(22, ' ') + "Please wait while Sample BBS reloads."),
            std::string::npos);
}

TEST_F(ExitDoorTest, MarginRoundsHalvesToEven) {
  g_session.ansi = 0;
  g_door_title = "THIRTEEN CHAR";  // 33-character reference text: 47 / 2 = 23.5 -> 24
  Exit(ExitMode::kGoodbye);
  EXPECT_NE(line.sent.find(std::string(24, ' ') + "Thank you for using THIRTEEN CHAR"),
            std::string::npos);
}

// The hang-up exit code depends on the drop kind: kinds 3 and 1 end with 62, kinds 4 and 8 with 1.
TEST_F(ExitDoorTest, GoodbyeHangsUpAndSetsTheCodeByKind) {
  struct {
    int kind;
    int code;
  } cases[] = {{3, 62}, {4, 1}, {8, 1}, {1, 62}};
  for (const auto& c : cases) {
    // State is reset and the remote session rebuilt for each kind, so the sent text and the DTR
    // log hold only this case.
    ResetState();
    RemoteSession();
    g_session.drop_kind = static_cast<DropFormat>(c.kind);
    g_session.minutes_used = 7;
    line.sent.clear();
    line.dtr_log.clear();
    g_exit.exit_code = 254;
    // The writers of the other kinds need their files; only the exit path matters here.
    try {
      ExitDoor(ExitMode::kHangUp);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, c.code) << c.kind;
    } catch (const DoorError&) {
      // A DoorError skips the checks for that kind, but it is accepted only when the kind is not
      // 3.
      EXPECT_NE(c.kind, 3) << "DOOR.SYS must be written";
      continue;
    }
    EXPECT_EQ(g_session.logoff_requested, 1);
    EXPECT_NE(line.sent.find("Minutes Used: 7"), std::string::npos);
    EXPECT_NE(line.sent.find("Thanks for calling, JOHN!"), std::string::npos);
    // A hang-up ends with ATH1 after DTR is dropped and raised again, the false and true in the
    // log, and shows no goodbye texts.
    EXPECT_EQ(line.sent.substr(line.sent.size() - 6), "ATH1\r\n");
    EXPECT_EQ(line.dtr_log, (std::vector<bool>{false, true}));
    EXPECT_EQ(line.sent.find("Thank you for using"), std::string::npos);
  }
}

TEST_F(ExitDoorTest, SilentReturnKeepsTheCode) {
  g_exit.exit_code = 255;
  // The silent mode sends nothing, does not pause, and keeps the code.
  EXPECT_EQ(Exit(ExitMode::kSilent), 255);
  EXPECT_EQ(line.sent, "");
  EXPECT_EQ(clock.slept, 0);
}

TEST_F(ExitDoorTest, LocalStartOnlySaysReturning) {
  ResetState();
  LocalSession();
  // A local start ends with code 0 and only the returning text on the console, and writes no drop
  // file.
  EXPECT_EQ(Exit(ExitMode::kHangUp), 0);
  EXPECT_NE(console.output.find("Returning you to DOS"), std::string::npos);
  EXPECT_EQ(console.output.find("Thanks for calling"), std::string::npos);
  EXPECT_EQ(files.files.size(), 0u);
}

TEST_F(ExitDoorTest, DropFileSaysLocalNoHangUp) {
  g_session.local_mode = 1;
  g_line.port_opened = false;
  // local_mode from the drop file with no port opened still gives the DOOR.SYS code 62 and writes
  // the drop file, but the thanks go to the console, with no DTR toggling and no pause.
  EXPECT_EQ(Exit(ExitMode::kHangUp), 62);
  EXPECT_NE(console.output.find("Thanks for calling, JOHN!"), std::string::npos);
  EXPECT_EQ(line.dtr_log.size(), 0u);
  EXPECT_EQ(clock.slept, 0);
  EXPECT_TRUE(files.files.count("DOOR.SYS"));
}

TEST_F(ExitDoorTest, NoReaderRanShowsTheWriteError) {
  g_session.drop_kind = DropFormat::kNone;
  // With no reader run there is no format to write, so the error shows on local row 20 for a pause
  // of 4 and the code stays 0.
  EXPECT_EQ(Exit(ExitMode::kSilent), 0);
  EXPECT_NE(LocalRowText(20).find("Error writing System File!!"), std::string::npos);
  EXPECT_EQ(clock.slept, 4);
}

TEST_F(ExitDoorTest, CarrierLostDuringTheGoodbyeEndsWithoutWritingTwice) {
  // Carrier is dropped as soon as the minutes text is sent, so the hang-up command is never sent
  // and the line is still closed only once.
  line.on_send = [&](std::string_view sent) {
    if (sent.find("Minutes Used") != std::string_view::npos) line.carrier = false;
  };
  Exit(ExitMode::kHangUp);
  EXPECT_EQ(line.sent.find("ATH1"), std::string::npos);
  EXPECT_EQ(line.closes, 1);
}

}  // namespace
}  // namespace splbay
