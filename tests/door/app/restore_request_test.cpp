/*
 * These tests run the restore prompt end to end against the fake file system, line and clock that
 * CatalogueTest provides. A caller names a file, or a volume in "V" mode. The door checks the
 * catalogue, closed volumes, free disk space and the caller's allowance, then asks Y/N. After a Y
 * it writes LOCKED, RESTORE.DAT and RESTORE.BAT and ends the program with exit code 255. WhenShown
 * queues keys to be typed when a given prompt appears, and Seen, LocalRowText and Unanswered read
 * back what the caller saw and which queued answers went unused. The failure cases check that
 * nothing is written, any lock taken is given back, and errors surface as DoorError.
 */
#include "door/app/restore_request.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>

#include "door/app/catalogue_commands.h"
#include "door/console/local_screen.h"
#include "door/platform/door_error.h"
#include "door/platform/exit_code.h"
#include "tests/door/app/catalogue_fixture.h"

namespace splbay::testing {
namespace {

// Volume 3 holds AUTOEXEC.BAT (12,345 bytes, under \DOS\) and SHORT.TXT with an empty path. Volume
// 2, which holds SECRET.TXT, is closed through locked_volumes.
class RestoreTest : public CatalogueTest {
 protected:
  RestoreTest() {
    SetCatalogue({Header("1"), SizeLine("5,000"), FileLine("README.DOC", "512"), Header("2"),
                  SizeLine("9,000"), FileLine("SECRET.TXT", "100", "12-10-93", "\\HIDE\\"),
                  Header("3"), SizeLine("1,000,000"),
                  FileLine("AUTOEXEC.BAT", "12,345", "12-10-93", "\\DOS\\"),
                  FileLine("SHORT.TXT", "10", "12-10-93", "")});
    g_app.settings.locked_volumes = "2";
  }

  // Runs the restore prompt; the exit code when the door ended, -1 when it went back to the menu.
  int RunRestorePrompt() {
    try {
      RestorePrompt();
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    return -1;
  }
  // Asks for `answer` and confirms with Y.
  int RequestFile(const std::string& answer) {
    WhenShown(kRestorePromptEnd, answer + "\r");
    WhenShown(kConfirmQuestion, "Y");
    return RunRestorePrompt();
  }
  bool Has(const std::string& path) const { return files.files.count(path) != 0; }
  std::string File(const std::string& path) { return files.files[path]; }
};

// The fake clock puts the lock on 12-10-1993 in hour 20, and only the minutes and seconds are
// matched loosely. A RESTORE.DAT line reads port, name, full tape path, volume and restore folder,
// with port_digit defaulting to "1". Local rows 10 to 14 show the request on the sysop's screen.
TEST_F(RestoreTest, FileRequestWritesLockLogAndBatchFileAndEndsWith255) {
  EXPECT_EQ(RequestFile("autoexec.bat"), 255);
  EXPECT_EQ(g_exit.exit_code, 255);
  EXPECT_TRUE(
      std::regex_match(File("LOCKED"), std::regex("LOCKED ON 12-10-1993 AT 20:\\d\\d:\\d\\d\r\n")))
      << File("LOCKED");
  EXPECT_EQ(File("RESTORE.DAT"), "1 AUTOEXEC.BAT \\DOS\\AUTOEXEC.BAT 3 C:\\RESTORE\\\r\n");
  EXPECT_EQ(File("RESTORE.BAT"),
            "@ECHO OFF\r\nCD \\TAPE\r\nTAPE RESTORE \\DOS\\AUTOEXEC.BAT C:\\RESTORE\\ /V=3\r\n"
            "DEL LOCKED\r\nCD \\\r\nEXIT\r\n");
  std::string seen = Seen();
  EXPECT_NE(seen.find("Checking For AUTOEXEC.BAT Please Wait ..."), std::string::npos);
  EXPECT_NE(seen.find("        Restore AUTOEXEC.BAT Of Volume #3 (Y/N) >      "),
            std::string::npos);
  EXPECT_NE(LocalRowText(11).find("USER: JOHN DOE"), std::string::npos);
  EXPECT_NE(LocalRowText(12).find("FILE: AUTOEXEC.BAT"), std::string::npos);
  EXPECT_NE(LocalRowText(13).find("VOLU: 3"), std::string::npos);
  EXPECT_NE(LocalRowText(14).find("PORT: 1"), std::string::npos);
  EXPECT_EQ(LocalRowText(10).substr(19, 12), "Start Time (");
}

// port_digit " 2 " is trimmed to "2" both in the COM2 redirection and at the start of the
// RESTORE.DAT line.
TEST_F(RestoreTest, RedirectionSendsTheTapeOutputToTheCallersPort) {
  g_app.settings.redirect_to_port = "Y";
  g_app.port_digit = " 2 ";
  EXPECT_EQ(RequestFile("AUTOEXEC.BAT"), 255);
  EXPECT_NE(File("RESTORE.BAT")
                .find("\r\nTAPE RESTORE \\DOS\\AUTOEXEC.BAT C:\\RESTORE\\ /V=3 > COM2 \r\n"),
            std::string::npos)
      << File("RESTORE.BAT");
  EXPECT_EQ(File("RESTORE.DAT"), "2 AUTOEXEC.BAT \\DOS\\AUTOEXEC.BAT 3 C:\\RESTORE\\\r\n");
}

// RESTORE.DAT is appended to, not replaced. An empty port_digit leaves the line starting with a
// space, and the empty catalogue path makes the bare name the full path.
TEST_F(RestoreTest, RequestLogGrowsAndShortLinesRestoreTheBareName) {
  files.files["RESTORE.DAT"] = "1 OLD.TXT \\OLD.TXT 1 C:\\RESTORE\\\r\n";
  g_app.port_digit = "";
  EXPECT_EQ(RequestFile("SHORT.TXT"), 255);
  EXPECT_EQ(File("RESTORE.DAT"),
            "1 OLD.TXT \\OLD.TXT 1 C:\\RESTORE\\\r\n SHORT.TXT SHORT.TXT 3 C:\\RESTORE\\\r\n");
}

// The wild card is refused before any catalogue lookup, so "Checking For" never appears. The
// prompt is shown twice, and the empty second answer returns to the menu.
TEST_F(RestoreTest, WildCardsAreRefusedAndThePromptComesAgain) {
  WhenShown(kRestorePromptEnd, "*.BAT\r");
  WhenShown(kPressEnter, "\r");
  WhenShown(kRestorePromptEnd, "\r");
  EXPECT_EQ(RunRestorePrompt(), -1);
  std::string seen = Seen();
  EXPECT_NE(seen.find("(Sorry no wild card characters!!)"), std::string::npos);
  EXPECT_EQ(CountOf(seen, kRestorePromptEnd), 2u);
  EXPECT_EQ(seen.find("Checking For"), std::string::npos);
  EXPECT_EQ(Unanswered(), 0u);
}

// In the fake file system, C:\RESTORE\AUTOEXEC.BAT lives under the key "c/RESTORE/AUTOEXEC.BAT".
// Finding it there refuses the request before any lock is taken.
TEST_F(RestoreTest, FileAlreadyOnTheHardDiskIsNotRestored) {
  files.files["c/RESTORE/AUTOEXEC.BAT"] = "x";
  WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
  WhenShown(kPressEnter, "\r");
  EXPECT_EQ(RunRestorePrompt(), -1);
  EXPECT_NE(Seen().find("File Exists on Hard Drive!, Exit door and try a download"),
            std::string::npos);
  EXPECT_FALSE(Has("LOCKED"));
}

// Each name must give the Not Found notice, and none may reach the hard disk check.
TEST_F(RestoreTest, NamesNotInAnOpenVolumeAreNotFound) {
  // SECRET.TXT lies in closed volume 2; AUTOEXEC.BA is not AUTOEXEC.BAT; 13 characters never
  // match a 12-character name; a path is never looked for on the hard disk.
  files.files["c/ESCAPE.TXT"] = "outside restore_dir";
  for (std::string name : {"SECRET.TXT", "AUTOEXEC.BA", "AUTOEXEC.BATX", "..\\ESCAPE.TXT",
                           "../ESCAPE.TXT", "C:ESCAPE.TXT"}) {
    line.sent.clear();
    // The prompt takes 13 characters and ends by itself at the 13th.
    WhenShown(kRestorePromptEnd, name.size() < 13 ? name + "\r" : name);
    WhenShown(kPressEnter, "\r");
    EXPECT_EQ(RunRestorePrompt(), -1) << name;
    EXPECT_NE(Seen().find("(" + name + " Not Found in Tape Listing)"), std::string::npos)
        << name << ": " << Seen();
    EXPECT_EQ(Seen().find("File Exists"), std::string::npos) << name;
    EXPECT_EQ(Unanswered(), 0u) << name;
  }
  EXPECT_FALSE(Has("LOCKED"));
}

// The request is refused while free space is at most the file's size: 12,345 free for a
// 12,345-byte file is refused, and 12,346 passes to the question.
TEST_F(RestoreTest, FreeSpaceEqualToTheSizeIsRefused) {
  struct Case {
    int64_t free;
    bool refused;
  } cases[] = {{12345, true}, {12346, false}, {100, true}};
  for (const auto& c : cases) {
    line.sent.clear();
    files.free_bytes = c.free;
    WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
    WhenShown(c.refused ? kPressEnter : kConfirmQuestion, c.refused ? "\r" : "N");
    EXPECT_EQ(RunRestorePrompt(), -1);
    EXPECT_EQ(Seen().find("Not enough Hard Disk bytes left to restore AUTOEXEC.BAT Please Tell "
                          "The Sysop") != std::string::npos,
              c.refused)
        << c.free;
    EXPECT_EQ(Unanswered(), 0u) << c.free;
  }
  // A failed free space query refuses the request the same way and leaves no lock.
  files.free_bytes_error = EIO;  // an unreadable drive counts as full
  WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
  WhenShown(kPressEnter, "\r");
  EXPECT_EQ(RunRestorePrompt(), -1);
  EXPECT_EQ(Unanswered(), 0u);
  EXPECT_FALSE(Has("LOCKED"));
}

// The allowance check is the reverse of the disk check: 12,345 allowed is enough, while 12,344 or
// a negative figure is not.
TEST_F(RestoreTest, AllowanceEqualToTheSizeIsAccepted) {
  g_app.bytes_allowed_known = true;
  struct Case {
    int64_t allowed;
    bool refused;
  } cases[] = {{12345, false}, {12344, true}, {-2048, true}};
  for (const auto& c : cases) {
    line.sent.clear();
    g_app.bytes_allowed = c.allowed;
    WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
    WhenShown(c.refused ? kPressEnter : kConfirmQuestion, c.refused ? "\r" : "N");
    EXPECT_EQ(RunRestorePrompt(), -1);
    // A non-negative figure gets an extra space where a minus sign would go. For -2048 the text
    // reads "You have -2048 bytes".
    std::string notice = "You have " + std::string(c.allowed < 0 ? "" : " ") +
                         std::to_string(c.allowed) +
                         " bytes available. Not enough to restore AUTOEXEC.BAT";
    EXPECT_EQ(Seen().find(notice) != std::string::npos, c.refused) << Seen();
    EXPECT_EQ(Unanswered(), 0u) << c.allowed;
  }
}

// Any key other than Y or N draws the question again, so it appears twice. A lowercase n declines
// and nothing is written.
TEST_F(RestoreTest, OtherKeysRedrawTheQuestionAndNWritesNothing) {
  WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
  WhenShown(kConfirmQuestion, "X");
  WhenShown(kConfirmQuestion, "n");
  EXPECT_EQ(RunRestorePrompt(), -1);
  EXPECT_EQ(CountOf(Seen(), kConfirmQuestion), 2u);
  EXPECT_FALSE(Has("LOCKED"));
  EXPECT_FALSE(Has("RESTORE.DAT"));
  EXPECT_FALSE(Has("RESTORE.BAT"));
}

TEST_F(RestoreTest, WhileAnotherNodeHoldsTheLockNothingIsWritten) {
  files.files["LOCKED"] = "LOCKED ON 12-09-1993 AT 10:00:00\r\n";
  files.files["RESTORE.DAT"] = "old\r\n";
  files.files["RESTORE.BAT"] = "old batch\r\n";
  WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
  WhenShown(kConfirmQuestion, "Y");
  WhenShown(kPressEnter, "\r");
  EXPECT_EQ(RunRestorePrompt(), -1);
  EXPECT_NE(Seen().find("SORRY, THE TAPE DRIVE IS IN USE BY ANOTHER NODE PLEASE TRY LATER"),
            std::string::npos);
  EXPECT_EQ(File("LOCKED"), "LOCKED ON 12-09-1993 AT 10:00:00\r\n");
  EXPECT_EQ(File("RESTORE.DAT"), "old\r\n");
  EXPECT_EQ(File("RESTORE.BAT"), "old batch\r\n");
  EXPECT_NE(g_exit.exit_code, 255);
}

// The lock is created inside the clock hook after the question is on the line and before Y is
// typed. The door must therefore check the lock after the answer, not only before asking.
TEST_F(RestoreTest, NodeThatLocksWhileTheCallerDecidesWins) {
  WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
  WhenShown(kPressEnter, "\r");
  // While this caller looks at the question, another node takes the drive; then Y comes.
  bool answered = false;
  clock.on_advance = [&](double) {
    if (answered || line.sent.find(kConfirmQuestion) == std::string::npos) return;
    files.files["LOCKED"] = "LOCKED ON 12-10-1993 AT 20:00:01\r\n";
    line.Type("Y");
    answered = true;
  };
  EXPECT_EQ(RunRestorePrompt(), -1);
  EXPECT_TRUE(answered);
  EXPECT_NE(Seen().find("SORRY, THE TAPE DRIVE IS IN USE"), std::string::npos);
  EXPECT_EQ(File("LOCKED"), "LOCKED ON 12-10-1993 AT 20:00:01\r\n");
  EXPECT_FALSE(Has("RESTORE.DAT"));
  EXPECT_FALSE(Has("RESTORE.BAT"));
}

// A lowercase "locked" counts as the lock, and no uppercase LOCKED is created beside it.
TEST_F(RestoreTest, LockIsFoundWhateverTheCaseOfItsName) {
  files.files["locked"] = "x";
  WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
  WhenShown(kConfirmQuestion, "Y");
  WhenShown(kPressEnter, "\r");
  EXPECT_EQ(RunRestorePrompt(), -1);
  EXPECT_NE(Seen().find("SORRY, THE TAPE DRIVE IS IN USE"), std::string::npos);
  EXPECT_FALSE(Has("LOCKED"));
  EXPECT_FALSE(Has("RESTORE.BAT"));
  EXPECT_EQ(Unanswered(), 0u);
}

// A write failure on RESTORE.BAT surfaces as DoorError number 61, and the lock taken just before
// is removed.
TEST_F(RestoreTest, FailedBatchFileLeavesNoLockBehind) {
  files.fail_writes["RESTORE.BAT"] = ENOSPC;
  try {
    RequestFile("AUTOEXEC.BAT");
    FAIL() << "the request went through";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 61);
  }
  EXPECT_FALSE(Has("LOCKED"));
  EXPECT_NE(g_exit.exit_code, 255);
}

// A failure on RESTORE.DAT happens before RESTORE.BAT is written, and the lock is given back as
// well.
TEST_F(RestoreTest, FailedRequestLogLeavesNoLockBehind) {
  files.fail_writes["RESTORE.DAT"] = EACCES;
  EXPECT_THROW(RequestFile("AUTOEXEC.BAT"), DoorError);
  EXPECT_FALSE(Has("LOCKED"));
  EXPECT_FALSE(Has("RESTORE.BAT"));
}

// PostG is shown to the caller after the files are written and before the door ends with 255.
TEST_F(RestoreTest, PostScreenIsShownBeforeTheDoorEnds) {
  files.files["PostG"] = "Your file will be waiting.\x1a";
  WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
  WhenShown(kConfirmQuestion, "Y");
  WhenShown(kPressEnter, "\r");
  EXPECT_EQ(RunRestorePrompt(), 255);
  EXPECT_NE(Seen().find("Your file will be waiting."), std::string::npos);
  EXPECT_EQ(Unanswered(), 0u);
}

// A drop file kind and an exit code of 254 are preset. Dropping carrier at the notice must still
// give 255 with the lock and both files in place.
TEST_F(RestoreTest, HangUpAtThePostScreenStillCarriesOutTheRequest) {
  // The caller confirmed and the lock is taken: losing the line at the notice must not lose the
  // request (nor leave a RESTORE.DAT line without its RESTORE.BAT).
  files.files["PostG"] = "Your file will be waiting.\x1a";
  g_session.drop_kind = DropFormat::kChainTxt;
  g_exit.exit_code = 254;
  WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
  WhenShown(kConfirmQuestion, "Y");
  line.on_send = [this, inner = line.on_send](std::string_view sent) {
    if (inner) inner(sent);
    if (sent.find("Your file will be waiting.") != std::string_view::npos) line.carrier = false;
  };
  EXPECT_EQ(RunRestorePrompt(), 255);
  EXPECT_TRUE(Has("LOCKED"));
  EXPECT_EQ(File("RESTORE.DAT"), "1 AUTOEXEC.BAT \\DOS\\AUTOEXEC.BAT 3 C:\\RESTORE\\\r\n");
  EXPECT_NE(File("RESTORE.BAT").find("\r\nTAPE RESTORE \\DOS\\AUTOEXEC.BAT C:\\RESTORE\\ /V=3\r\n"),
            std::string::npos)
      << File("RESTORE.BAT");
}

// A DoorError while the notice waits for its key undoes the request: the lock and RESTORE.BAT are
// removed and the exit code stays below 255.
TEST_F(RestoreTest, ErrorAtThePostScreenGivesTheLockBack) {
  files.files["PostG"] = "Your file will be waiting.\x1a";
  WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
  WhenShown(kConfirmQuestion, "Y");
  // A run-time error while the notice waits for its key.
  clock.on_advance = [this](double) {
    if (Seen().find("Your file will be waiting.") != std::string::npos)
      throw DoorError{57, 0, "device error"};
  };
  EXPECT_THROW(RunRestorePrompt(), DoorError);
  clock.on_advance = nullptr;
  EXPECT_FALSE(Has("LOCKED"));
  EXPECT_FALSE(Has("RESTORE.BAT"));
  EXPECT_NE(g_exit.exit_code, 255);
}

// Carrier is lost as soon as RESTORE.BAT exists. The request is still complete, so the exit code
// is 255 and the lock stays.
TEST_F(RestoreTest, HangUpAfterTheBatchFileStillEndsWith255) {
  WhenShown(kRestorePromptEnd, "AUTOEXEC.BAT\r");
  WhenShown(kConfirmQuestion, "Y");
  line.on_send = [this, inner = line.on_send](std::string_view sent) {
    if (inner) inner(sent);
    if (Has("RESTORE.BAT")) line.carrier = false;
  };
  EXPECT_EQ(RunRestorePrompt(), 255);
  EXPECT_TRUE(Has("LOCKED"));
}

// Names the door's records stand under that someone else planted: a link (ELOOP) or another
// account's file (EPERM). The request is refused as a run-time error naming the file; nothing is
// written, no lock stays, the caller sees no notice of a request.
TEST_F(RestoreTest, PlantedRequestFilesAreRefusedAndTheLockGoesBack) {
  // Each case marks one record name with ELOOP or EPERM in the fake file system. The door must
  // report error number 70, at location 165 for RESTORE.BAT and 164 for RESTORE.DAT, with a detail
  // that starts with the given reason.
  struct Case {
    std::string file;
    int planted;
    std::string reason;
  } cases[] = {{"RESTORE.BAT", ELOOP, "RESTORE.BAT: a link is in its place"},
               {"RESTORE.BAT", EPERM, "RESTORE.BAT: not a plain file of the door's own account"},
               {"RESTORE.DAT", ELOOP, "RESTORE.DAT: a link is in its place"},
               {"RESTORE.DAT", EPERM, "RESTORE.DAT: not a plain file of the door's own account"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.planted));
    // Clearing files.files also drops the fixture's catalogue, so a one-volume catalogue is set
    // again for each case.
    files.files.clear();
    SetCatalogue({Header("3"), SizeLine("1,000"),
                  FileLine("AUTOEXEC.BAT", "12,345", "12-10-93", "\\DOS\\")});
    files.files["PostG"] = "Your file will be waiting.\x1a";
    files.planted = {{c.file, c.planted}};
    g_exit.exit_code = 0;
    line.sent.clear();
    try {
      RequestFile("AUTOEXEC.BAT");
      ADD_FAILURE() << "the request went through";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, 70);
      EXPECT_EQ(e.location, c.file == "RESTORE.BAT" ? 165 : 164);
      EXPECT_EQ(e.detail.rfind(c.reason, 0), 0u) << e.detail;
    }
    EXPECT_FALSE(Has("LOCKED"));
    EXPECT_FALSE(Has("RESTORE.BAT"));
    EXPECT_FALSE(Has("RESTORE.DAT"));
    EXPECT_NE(g_exit.exit_code, 255);
    EXPECT_EQ(Seen().find("Your file will be waiting."), std::string::npos);
  }
}

// Catalogue names that cmd.exe would not take literally: quoted where quotes make them literal,
// refused before the confirmation (a notice, a SPLBAY.ERR line, nothing locked) where not.
TEST_F(RestoreTest, DosBatchQuotesOrRefusesCatalogueNames) {
  SetCatalogue({Header("3"), SizeLine("1,000"),
                FileLine("A&CALC.TXT", "100", "12-10-93", "\\UP&LOAD\\"),
                FileLine("100%.TXT", "100", "12-10-93", "\\"),
                FileLine("PLAIN.TXT", "100", "12-10-93", "\\BANG!\\")});
  for (std::string name : {"100%.TXT", "PLAIN.TXT"}) {
    line.sent.clear();
    WhenShown(kRestorePromptEnd, name + "\r");
    WhenShown(kPressEnter, "\r");
    EXPECT_EQ(RunRestorePrompt(), -1) << name;
    EXPECT_NE(Seen().find("(" + name + " Cannot Be Restored Here, Please Tell The Sysop)"),
              std::string::npos)
        << Seen();
    EXPECT_EQ(Seen().find(kConfirmQuestion), std::string::npos);
    EXPECT_EQ(Unanswered(), 0u);
  }
  EXPECT_FALSE(Has("LOCKED"));
  EXPECT_FALSE(Has("RESTORE.BAT"));
  EXPECT_FALSE(Has("RESTORE.DAT"));
  const std::string log = File("SPLBAY.ERR");
  EXPECT_EQ(CountOf(log, "\r\n"), 2u) << log;
  EXPECT_NE(log.find("ERROR #  64  in Line 166 "), std::string::npos) << log;
  EXPECT_NE(log.find("RESTORE.BAT: \\100%.TXT cannot be written"), std::string::npos) << log;
  EXPECT_NE(log.find("RESTORE.BAT: \\BANG!\\PLAIN.TXT cannot be written"), std::string::npos)
      << log;

  EXPECT_EQ(RequestFile("A&CALC.TXT"), 255);
  EXPECT_NE(
      File("RESTORE.BAT").find("\r\nTAPE RESTORE \"\\UP&LOAD\\A&CALC.TXT\" C:\\RESTORE\\ /V=3\r\n"),
      std::string::npos)
      << File("RESTORE.BAT");
}

class WholeVolumeTest : public RestoreTest {
 protected:
  // restore_mode "V" makes the answer a volume number, and RESTORE.DAT and RESTORE.BAT restore *.*
  // from that volume.
  WholeVolumeTest() {
    g_app.settings.restore_mode = "V";
    g_app.prompt_word = "Enter Volume # to ";
  }
};

// The answer " 3 " is trimmed. *.* stands as both the name and the tape path.
TEST_F(WholeVolumeTest, VolumeRequestRestoresEverythingOnIt) {
  EXPECT_EQ(RequestFile(" 3 "), 255);
  EXPECT_NE(Seen().find("        Restore *.* Of Volume #3 (Y/N) >      "), std::string::npos);
  EXPECT_EQ(File("RESTORE.DAT"), "1 *.* *.* 3 C:\\RESTORE\\\r\n");
  EXPECT_NE(File("RESTORE.BAT").find("\r\nTAPE RESTORE *.* C:\\RESTORE\\ /V=3\r\n"),
            std::string::npos);
}

// Volume 3's size line is 1,000,000, so 1,000,000 bytes free is refused and 1,000,001 passes to
// the question.
TEST_F(WholeVolumeTest, VolumeSizeMustBeBelowTheFreeSpace) {
  files.free_bytes = 1000000;
  WhenShown(kRestorePromptEnd, "3\r");
  WhenShown(kPressEnter, "\r");
  EXPECT_EQ(RunRestorePrompt(), -1);
  EXPECT_NE(Seen().find("Not enough Hard Disk bytes left to restore Volume Please Tell The Sysop"),
            std::string::npos);
  files.free_bytes = 1000001;
  WhenShown(kRestorePromptEnd, "3\r");
  WhenShown(kConfirmQuestion, "N");
  EXPECT_EQ(RunRestorePrompt(), -1);
  EXPECT_EQ(Unanswered(), 0u);
}

// Volume 7 has no catalogue header, so no size check blocks it and the request still completes.
TEST_F(WholeVolumeTest, VolumeMissingFromTheCatalogueStillPasses) {
  EXPECT_EQ(RequestFile("7"), 255);
  EXPECT_EQ(File("RESTORE.DAT"), "1 *.* *.* 7 C:\\RESTORE\\\r\n");
}

// The answer's number decides: the space check finds the volume whatever the spelling, and
// RESTORE.BAT, RESTORE.DAT and the question name it as the catalogue's header does (plainly when
// no header names it).
struct SpellingCase {
  // header is the catalogue's spelling of the volume and answer is what the caller types. named is
  // how the volume must appear in the question and in both files. in_catalogue says whether answer
  // and header are the same number.
  std::string header;
  std::string answer;
  std::string named;
  bool in_catalogue;
};

class VolumeSpellingTest : public WholeVolumeTest,
                           public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(VolumeSpellingTest, VolumeIsFoundByNumberAndNamedAsItsHeaderSpellsIt) {
  const SpellingCase& c = GetParam();
  SetCatalogue({Header(c.header), SizeLine("1,000,000"), FileLine("README.DOC", "512")});
  // When the volume is in the catalogue, free space equal to its size must first be refused, which
  // proves the space check found it by number. The request is then made with one byte more.
  if (c.in_catalogue) {
    files.free_bytes = 1000000;
    WhenShown(kRestorePromptEnd, c.answer + "\r");
    WhenShown(kPressEnter, "\r");
    EXPECT_EQ(RunRestorePrompt(), -1);
    EXPECT_NE(Seen().find("Not enough Hard Disk bytes left to restore Volume"), std::string::npos);
    files.free_bytes = 1000001;
  }
  EXPECT_EQ(RequestFile(c.answer), 255);
  EXPECT_NE(Seen().find("        Restore *.* Of Volume #" + c.named + " (Y/N) >      "),
            std::string::npos);
  EXPECT_EQ(File("RESTORE.DAT"), "1 *.* *.* " + c.named + " C:\\RESTORE\\\r\n");
  EXPECT_NE(File("RESTORE.BAT").find("\r\nTAPE RESTORE *.* C:\\RESTORE\\ /V=" + c.named + "\r\n"),
            std::string::npos)
      << File("RESTORE.BAT");
  EXPECT_EQ(Unanswered(), 0u);
}

// "08.0" matches no header "3", so the volume is named plainly as "8". Answers for header "007"
// are named "007" as the header spells it.
INSTANTIATE_TEST_SUITE_P(
    Spellings, VolumeSpellingTest,
    ::testing::Values(SpellingCase{"3", "3", "3", true}, SpellingCase{"3", "03", "3", true},
                      SpellingCase{"3", "0003", "3", true}, SpellingCase{"3", "3.0", "3", true},
                      SpellingCase{"3", "+3", "3", true}, SpellingCase{"3", "3E0", "3", true},
                      SpellingCase{"007", "7", "007", true},
                      SpellingCase{"007", "07.0", "007", true},
                      SpellingCase{"3", "08.0", "8", false}));

// Volume 2 is closed, so every spelling of it is refused like a bad number. Answers carrying
// redirection, pipes, %, quotes or spaces are refused before the question, and g_app.locked stays
// false.
TEST_F(WholeVolumeTest, BadClosedAndUnsafeVolumeAnswersAreRefused) {
  // 0, not a number, above highest_volume, closed by the sysop (however it is spelled), and
  // answers that would put something else than a volume number into RESTORE.BAT.
  for (std::string answer : {"0", "ABC", "11", "2", "02", "002", "2.0", "2E0", "+2", "2.5", "2ABC",
                             "3>NUL", "3|DEL", "3&CLS", "3<X", "3%X%", "3\"X", "3 X", "3'X"}) {
    line.sent.clear();
    WhenShown(kRestorePromptEnd, answer + "\r");
    WhenShown(kPressEnter, "\r");
    EXPECT_EQ(RunRestorePrompt(), -1) << answer;
    EXPECT_NE(Seen().find("Bad volume number or volume does not exist?"), std::string::npos)
        << answer;
    EXPECT_EQ(Seen().find(kConfirmQuestion), std::string::npos) << answer;
    EXPECT_EQ(Unanswered(), 0u) << answer;
    EXPECT_FALSE(g_app.locked);
  }
  EXPECT_FALSE(Has("LOCKED"));
  EXPECT_FALSE(Has("RESTORE.DAT"));
  EXPECT_FALSE(Has("RESTORE.BAT"));
}

}  // namespace
}  // namespace splbay::testing
