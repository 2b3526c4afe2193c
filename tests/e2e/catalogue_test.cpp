// The catalogue commands end to end: volume listings with their pauses, the file search, and
// restore requests down to the files the BBS's batch file relies on.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

// Appends n blanks and then cuts to exactly n characters, so a longer string is truncated:
// "README.TXT" (10 characters) becomes 12 with two trailing blanks, and a 15-character name keeps
// only its first 12.
std::string PadRight(const std::string& s, size_t n) {
  return (s + std::string(n, ' ')).substr(0, n);
}
// Unlike PadRight this never truncates: a string of n characters or more comes back unchanged,
// which would push every later column of Line() to the right.
std::string PadLeft(const std::string& s, size_t n) {
  return s.size() >= n ? s : std::string(n - s.size(), ' ') + s;
}

// One file entry as the tape catalogue holds it; size and date are kept as display text and never
// parsed.
struct CatalogueFile {
  std::string name;
  std::string size;  // as listed, with commas
  std::string dir;   // directory on the tape
  std::string date = "03-14-93";

  // Name in columns 1-12, size right-aligned to column 26, date from column 29, tape directory
  // from column 50.
  std::string Line() const {
    // Widths 12 + 14 + 2 put the size's last digit in column 26 and the date in columns 29 to 36;
    // the 13-character time field then ends in column 49, so the tape directory starts in column
    // 50.
    return PadRight(name, 12) + PadLeft(size, 14) + "  " + date + "   12:00a    " + dir;
  }
  // The line as a volume listing shows it, and as the search shows a hit.
  std::string Listed(const std::string& volume) const {
    // Cuts from Line(): characters 14 to 26 keep the last 12 columns of the size field plus the
    // blank after it, dropping the two leftmost pad columns, and characters 28 to 38 are the date
    // with three blanks. Name then sits in columns 1 to 12, size in 13 to 25, and "VOLUME#" starts
    // in column 44, which is what the colour checks at columns 20, 31 and 48 rely on.
    std::string l = Line();
    return l.substr(0, 12) + l.substr(14, 13) + "   " + l.substr(28, 11) + "    VOLUME# " + volume;
  }
  // The same cuts as Listed with single blanks instead of three and four, so a search hit is seven
  // columns narrower than a listing line.
  std::string Found(const std::string& volume) const {
    std::string l = Line();
    return l.substr(0, 12) + l.substr(14, 13) + " " + l.substr(28, 11) + " VOLUME# " + volume;
  }
};

// A catalogue volume: its number and total are header text, written out verbatim by CatalogueText.
struct CatalogueVolume {
  std::string number;
  std::string total;
  std::vector<CatalogueFile> files;
};

// Builds count entries named prefix plus a three-digit index, e.g. "V4F007.DAT" with size "1007",
// all in \DATA\; the index is zero-padded, so names sort in listing order up to 999.
std::vector<CatalogueFile> Numbered(const std::string& prefix, int count) {
  std::vector<CatalogueFile> files;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%03d.DAT", prefix.c_str(), i);
    files.push_back({name, std::to_string(1000 + i), "\\DATA\\"});
  }
  return files;
}

// Volume 9 is closed to callers by the configuration.
std::vector<CatalogueVolume> Library() {
  // The order matters: volume 9 comes between 2 and 3, so the restore search passes it before
  // reaching volume 3. Volume 4's 45 files are two full pages of 22 plus one line, and volume 5's
  // 70 files run well past the first pause.
  return {
      {"1",
       "123,456",
       {{"README.TXT", "1,234", "\\DOCS\\"},
        {"AUTOEXEC.BAT", "512", "\\"},
        {"COMMAND.COM", "47,845", "\\DOS\\"}}},
      {"2", "88,000", {{"BATCH.TXT", "2,048", "\\NOTES\\"}, {"LIST.COM", "9,216", "\\UTIL\\"}}},
      {"9",
       "5,000",
       {{"SECRET.BAT", "100", "\\PRIVATE\\"}, {"SECRET.DOC", "4,000", "\\PRIVATE\\"}}},
      {"3",
       "1,000,000",
       {{"TOOLS.ZIP", "700,000", "\\ARCHIVE\\"}, {"SETUP.BAT", "300", "\\INSTALL\\"}}},
      {"4", "45,000", Numbered("V4F", 45)},
      {"5", "70,000", Numbered("V5F", 70)},
  };
}

// Each volume becomes two header lines, one starting "Volume # " and one carrying the total,
// followed by one Line() per file; volumes appear in the order given.
std::string CatalogueText(const std::vector<CatalogueVolume>& volumes) {
  std::vector<std::string> lines;
  for (const CatalogueVolume& v : volumes) {
    lines.push_back("************Volume # " + v.number);
    lines.push_back("************ " + v.total);
    for (const CatalogueFile& f : v.files) lines.push_back(f.Line());
  }
  return JoinLines(lines);
}

const CatalogueFile& FileNamed(const std::string& name, std::string* volume = nullptr) {
  // Built once on first call, so the returned reference stays valid for the whole test run.
  static const std::vector<CatalogueVolume> library = Library();
  for (const CatalogueVolume& v : library)
    for (const CatalogueFile& f : v.files)
      if (f.name == name) {
        // The first match in library order wins; volume is only written when the caller asked for
        // it.
        if (volume) *volume = v.number;
        return f;
      }
  // A name missing from the fixture is a mistake in the test itself, so it throws rather than
  // returning an empty entry.
  throw std::runtime_error("no such file in the fixture: " + name);
}

SessionSetup LibrarySetup(const DoorConfig& config = DoorConfig{}) {
  // Every catalogue test gets the same tape listing and a volume screen; the config decides
  // redirect, restore mode and the batch-file template.
  SessionSetup setup = DoorSysSetup(StandardDoorSys(), config);
  setup.files["TAPELIST.LST"] = CatalogueText(Library());
  setup.files["VOLUMEG"] = "\x1b[1;1fVOLUMES 1 TO 10 ON LINE\r\n\x1a";
  return setup;
}

// The pause prompts end with these texts (after the last colour span).
constexpr char kListingPause[] = "on Stop ) \x1b[0m";

// The tail of the restore prompt after its last colour span; both the file-name and the
// volume-number prompts end with it.
std::string RestorePromptEnd() {
  return " to Quit ) > \x1b[0m";
}

bool Has(const std::string& bytes, const std::string& text) {
  return bytes.find(text) != std::string::npos;
}

// Sorted so failure output is stable; std::filesystem::directory_iterator throws if dir does not
// exist.
std::vector<std::string> DirNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Volume 4 has 45 entries, so Enter at two pauses gives pages 1 to 22 and 23 to 44, and the 45th
// line reaches the restore prompt without a third pause.
TEST(Catalogue, VolumeListingPausesEvery22LinesAndRunsOnAfterN) {
  DoorSession s(LibrarySetup());
  Terminal& caller = s.caller();
  ASSERT_TRUE(ReachMainMenu(s));
  caller.Type("f");
  ASSERT_TRUE(caller.ReadUntil("VOLUMES 1 TO 10 ON LINE"));
  ASSERT_TRUE(caller.ReadUntil("to Quit) \x1b[0m"));
  caller.Type("4\r");

  std::string page;
  ASSERT_TRUE(caller.ReadUntil(kListingPause, 10, &page));
  EXPECT_TRUE(Has(page, "V4F001.DAT") && Has(page, "V4F022.DAT")) << Escaped(page);
  // Settling and adding Pending() catches any line sent after the pause text arrived, proving the
  // door really stops at 22.
  caller.Settle(0.5);
  EXPECT_FALSE(Has(page + caller.Pending(), "V4F023.DAT")) << "no line after the 22nd";
  if (VtScreen::Available()) {
    VtScreen screen;
    screen.Feed(caller.All());
    EXPECT_EQ(screen.Row(1), FileNamed("V4F001.DAT").Listed("4")) << screen.Dump();
    EXPECT_EQ(screen.Row(22), FileNamed("V4F022.DAT").Listed("4")) << screen.Dump();
    EXPECT_EQ(screen.Row(23), "(<ENTER> continue, <R>estore <S>top, <N>on Stop )") << screen.Dump();
    // Foreground colour codes per field of the first listing row and of the pause line, where the
    // opening parenthesis differs from "<ENTER>".
    EXPECT_EQ(screen.At(1, 1).fg, 14);   // name
    EXPECT_EQ(screen.At(1, 20).fg, 10);  // size
    EXPECT_EQ(screen.At(1, 31).fg, 13);  // date
    EXPECT_EQ(screen.At(1, 48).fg, 11);  // VOLUME#
    EXPECT_EQ(screen.At(23, 2).fg, 11);  // <ENTER>
    EXPECT_EQ(screen.At(23, 1).fg, 12);
  }

  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil(kListingPause, 10, &page));
  EXPECT_TRUE(Has(page, "V4F023.DAT") && Has(page, "V4F044.DAT")) << Escaped(page);
  EXPECT_FALSE(Has(page, "V4F022.DAT"));
  caller.Settle(0.5);
  EXPECT_FALSE(Has(page + caller.Pending(), "V4F045.DAT")) << "no line after the 44th";

  // After the last line the door goes to the file-name restore prompt and stops at the end of the
  // volume instead of running into volume 5.
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil(RestorePromptEnd(), 10, &page));
  EXPECT_TRUE(Has(page, "V4F045.DAT"));
  EXPECT_FALSE(Has(page, "on Stop )")) << "the 45th line needs no pause";
  EXPECT_FALSE(Has(page, "V5F")) << "the next volume is not part of the listing";
  EXPECT_TRUE(Has(page, "Enter File Name to ")) << Escaped(page);

  // Back to the menu, then volume 5: N at the first pause lists the rest without stopping.
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  caller.Type("F");
  ASSERT_TRUE(caller.ReadUntil("to Quit) \x1b[0m"));
  caller.Type("5\r");
  ASSERT_TRUE(caller.ReadUntil(kListingPause, 10, &page));
  EXPECT_TRUE(Has(page, "V5F022.DAT"));
  // N at the first pause lists the remaining 48 lines of volume 5 with no further stop.
  caller.Type("n");
  ASSERT_TRUE(caller.ReadUntil(RestorePromptEnd(), 10, &page));
  EXPECT_TRUE(Has(page, "V5F023.DAT") && Has(page, "V5F070.DAT")) << Escaped(page);
  EXPECT_FALSE(Has(page, "on Stop )")) << "no pause after N";
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  caller.Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
}

TEST(Catalogue, LockedAndBadVolumesAreRefusedAtTheVolumePrompt) {
  DoorSession s(LibrarySetup());
  Terminal& caller = s.caller();
  ASSERT_TRUE(ReachMainMenu(s));
  struct Case {
    const char* answer;
    const char* notice;
  };
  // Three refusals: a volume the config closes, a number with no volume behind it, and text that
  // is no number; each ends at a pause and then back at the menu.
  for (const Case& c : {Case{"9", "That Volume Has Been Locked Out By The SysOp."},
                        Case{"11", "Bad volume number or volume does not exist?"},
                        Case{"abc", "Bad volume number or volume does not exist?"}}) {
    SCOPED_TRACE(c.answer);
    caller.Type("F");
    ASSERT_TRUE(caller.ReadUntil("to Quit) \x1b[0m"));
    caller.Type(std::string(c.answer) + "\r");
    std::string said;
    ASSERT_TRUE(caller.ReadUntil(c.notice, 10, &said));
    ASSERT_TRUE(caller.ReadUntil(") to Continue ", 10, &said));
    // Checked on everything said up to the pause, so no entry of volume 9 leaked before the
    // notice.
    EXPECT_FALSE(Has(said, "SECRET")) << "a closed volume is never listed";
    caller.Type("\r");
    ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  }
  caller.Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
}

TEST(Catalogue, SearchListsHitsFromEveryOpenVolume) {
  if (!VtScreen::Available()) GTEST_SKIP() << "built without libvterm";
  DoorSession s(LibrarySetup());
  Terminal& caller = s.caller();
  ASSERT_TRUE(ReachMainMenu(s));
  caller.Settle(0.3);
  caller.Type("L");
  ASSERT_TRUE(caller.ReadUntil("to Quit) \x1b[0m"));
  // The byte offset before the search, so the final check for "SECRET" only looks at output from
  // the search onward.
  size_t mark = caller.All().size();
  // Lower-case "bat" is expected to match the upper-case names AUTOEXEC.BAT, BATCH.TXT and
  // SETUP.BAT, while SECRET.BAT (volume 9) must not be shown and no V4F entry contains "BAT".
  caller.Type("bat\r");
  std::string found;
  ASSERT_TRUE(caller.ReadUntil("Restore) \x1b[0m", 10, &found));
  caller.Settle(0.3);
  EXPECT_FALSE(Has(found, "SECRET.BAT")) << "volume 9 is closed";
  EXPECT_FALSE(Has(found, "V4F")) << Escaped(found);

  // On the caller's 24-row terminal the hits scroll up from the prompt row; the three rows above
  // the closing prompt hold them in catalogue order.
  VtScreen screen(24, 80);
  screen.Feed(caller.All());
  std::string v1, v2, v3;
  const CatalogueFile& autoexec = FileNamed("AUTOEXEC.BAT", &v1);
  const CatalogueFile& batch = FileNamed("BATCH.TXT", &v2);
  const CatalogueFile& setup = FileNamed("SETUP.BAT", &v3);
  std::vector<std::string> rows;
  // Blank rows are skipped so the last four non-empty rows are the three hits and the closing
  // prompt, whatever scrolled above them.
  for (int r = 1; r <= 23; ++r)
    if (!screen.Row(r).empty()) rows.push_back(screen.Row(r));
  ASSERT_GE(rows.size(), 4u) << screen.Dump();
  EXPECT_EQ(rows[rows.size() - 4], autoexec.Found(v1)) << screen.Dump();
  EXPECT_EQ(rows[rows.size() - 3], batch.Found(v2)) << screen.Dump();
  EXPECT_EQ(rows[rows.size() - 2], setup.Found(v3)) << screen.Dump();
  EXPECT_EQ(rows.back(), "(<ENTER> continue, <S> Stop, <R> Restore)") << screen.Dump();
  EXPECT_EQ(caller.All().find("SECRET", mark), std::string::npos);

  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  caller.Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
}

TEST(Catalogue, SearchWithoutHitsSaysSo) {
  DoorSession s(LibrarySetup());
  Terminal& caller = s.caller();
  ASSERT_TRUE(ReachMainMenu(s));
  // SECRET is only in the closed volume 9; "-1" is text like any other, not a time-out.
  for (const char* text : {"NOPE", "SECRET", "-1"}) {
    SCOPED_TRACE(text);
    caller.Type("L");
    ASSERT_TRUE(caller.ReadUntil("to Quit) \x1b[0m"));
    caller.Type(std::string(text) + "\r");
    std::string said;
    ASSERT_TRUE(caller.ReadUntil("continue) \x1b[0m", 10, &said));
    EXPECT_TRUE(Has(said, "(Sorry Text \x1b[0m\x1b[1;36;40m( " + std::string(text) + " )\x1b[0m"))
        << Escaped(said);
    EXPECT_TRUE(Has(said, "Not Found")) << Escaped(said);
    EXPECT_FALSE(Has(said, "VOLUME#")) << Escaped(said);
    EXPECT_FALSE(Has(said, "Keyboard timeout")) << Escaped(said);
    caller.Type("\r");
    ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  }
  caller.Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
}

// Takes a caller from the menu through R, a file name and Y; returns what was said on the way.
testing::AssertionResult RequestFile(DoorSession& s, const std::string& name, std::string* said) {
  // Stops with the first failed wait, so the caller sees which prompt never came; on success said
  // holds everything up to the confirmation question.
  Terminal& caller = s.caller();
  caller.Type("R");
  if (auto r = caller.ReadUntil(RestorePromptEnd()); !r) return r;
  caller.Type(name + "\r");
  return caller.ReadUntil("(Y/N) >", 10, said);
}

struct RestoreCase {
  const char* label;
  const char* name;
  std::string redirect;
  std::string command;  // line 3 of RESTORE.BAT
  bool post_screen;
};

// Lets gtest print a case by its label instead of raw bytes in failure messages.
void PrintTo(const RestoreCase& c, std::ostream* os) {
  *os << c.label;
}

class CatalogueRestore : public testing::TestWithParam<RestoreCase> {};

TEST_P(CatalogueRestore, ConfirmedRequestWritesTheBatchFileAndEndsWith255) {
  const RestoreCase& c = GetParam();
  DoorConfig config;
  config.redirect = c.redirect;
  config.batch_lines = {"@ECHO OFF",  "  REM kept as typed  ", "(replaced by the command)",
                        "DEL LOCKED", "CALL BBS.BAT",          "REM end"};
  SessionSetup setup = LibrarySetup(config);
  if (c.post_screen) setup.files["POSTG"] = "Your file will wait in the download area.\r\n\x1a";
  std::vector<std::string> door_sys = StandardDoorSys();
  // Taken before the session starts, so the time written back to DOOR.SYS can be checked against
  // the minutes that actually passed.
  int start_minute = MinuteOfDay();
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  std::string said;
  ASSERT_TRUE(RequestFile(s, c.name, &said));
  std::string volume;
  const CatalogueFile& file = FileNamed(c.name, &volume);
  // One dot per volume searched up to the hit: README.TXT is found in the first volume, LIST.COM
  // in the second, and SETUP.BAT only after 1, 2, 9 and 3, so four.
  int dots = volume == "1" ? 1 : volume == "2" ? 2 : 4;  // volume 9 lies before 3
  EXPECT_TRUE(Has(said, "Checking For " + std::string(c.name) + " Please Wait " +
                            std::string(dots, '.') + "\x1b[0m"))
      << Escaped(said);
  EXPECT_TRUE(
      Has(said, "        Restore " + std::string(c.name) + " Of Volume #" + volume + " (Y/N) >"))
      << Escaped(said);
  // The confirmation question must come before any file is written; only Y creates the request
  // files.
  EXPECT_FALSE(s.dir().Exists("RESTORE.BAT")) << "nothing is written before the Y";
  s.caller().Type("y");
  if (c.post_screen) {
    ASSERT_TRUE(s.caller().ReadUntil("Your file will wait in the download area."));
    ASSERT_TRUE(s.caller().ReadUntil(") to Continue "));
    s.caller().Type("\r");
  }
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  // 255 tells the BBS's batch file a restore was requested, where a plain quit from the menu gives
  // 254.
  EXPECT_EQ(end.code, 255);

  const std::string dir = s.door_dir();
  std::vector<std::string> bat;
  EXPECT_TRUE(SplitCrLf(s.dir().Read("RESTORE.BAT"), bat)) << Escaped(s.dir().Read("RESTORE.BAT"));
  std::vector<std::string> want = {"@ECHO OFF",  "  REM kept as typed  ", c.command,
                                   "DEL LOCKED", "CALL BBS.BAT",          "REM end"};
  EXPECT_EQ(bat, want);
  // Expected fields: a leading "1", the name, tape directory plus name, volume and the target
  // directory; the local test below expects the leading field empty.
  EXPECT_EQ(s.dir().Read("RESTORE.DAT"), "1 " + std::string(c.name) + " " + file.dir + c.name +
                                             " " + volume + " C:\\RESTORE\\\r\n");
  std::vector<std::string> names = DirNames(dir);
  ASSERT_TRUE(std::count(names.begin(), names.end(), "LOCKED")) << testing::PrintToString(names);
  std::string lock = s.dir().Read("LOCKED");
  // Only the shape is checked, since the date and time are the moment of the request.
  EXPECT_TRUE(std::regex_match(lock, std::regex("LOCKED ON \\d\\d-\\d\\d-\\d{4} AT "
                                                "\\d\\d:\\d\\d:\\d\\d\r\n")))
      << Escaped(lock);
  // The request shows nothing more to the caller: no goodbye texts.
  s.caller().Settle(0.2, 2);
  EXPECT_FALSE(Has(s.caller().All(), "Thank you for using"));
  // The caller had 60 minutes; the time left written back is 60 minus the whole minutes the
  // session took.
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys,
                           60 - MinutesBetween(start_minute, MinuteOfDay()), 60);
}

// With redirect Y the command gains " > COM1 " with a trailing blank; SETUP.BAT also covers a
// volume found after the closed one and the POSTG pause before the exit.
INSTANTIATE_TEST_SUITE_P(
    Requests, CatalogueRestore,
    testing::Values(RestoreCase{"Plain", "README.TXT", "N",
                                "TAPE RESTORE \\DOCS\\README.TXT C:\\RESTORE\\ /V=1", false},
                    RestoreCase{"ToTheCallersPort", "LIST.COM", "Y",
                                "TAPE RESTORE \\UTIL\\LIST.COM C:\\RESTORE\\ /V=2 > COM1 ", false},
                    RestoreCase{"LaterVolumeWithPostScreen", "SETUP.BAT", "N",
                                "TAPE RESTORE \\INSTALL\\SETUP.BAT C:\\RESTORE\\ /V=3", true}),
    [](const testing::TestParamInfo<RestoreCase>& info) { return info.param.label; });

TEST(Catalogue, WholeVolumeRestoreInVolumeMode) {
  DoorConfig config;
  // The blanks around "v" are part of the test: the mode must still be read as whole-volume
  // restore.
  config.restore_mode = " v ";
  DoorSession s(LibrarySetup(config));
  Terminal& caller = s.caller();
  ASSERT_TRUE(ReachMainMenu(s));
  // A closed volume is a bad volume here.
  caller.Type("R");
  std::string prompt;
  ASSERT_TRUE(caller.ReadUntil(RestorePromptEnd(), 10, &prompt));
  EXPECT_TRUE(Has(prompt, "Enter Volume # to ")) << Escaped(prompt);
  caller.Type("9\r");
  ASSERT_TRUE(caller.ReadUntil("Bad volume number or volume does not exist?"));
  ASSERT_TRUE(caller.ReadUntil(") to Continue "));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  // F goes straight to the whole-volume restore, without a listing.
  caller.Type("F");
  ASSERT_TRUE(caller.ReadUntil("to Quit) \x1b[0m"));
  caller.Type("3\r");
  std::string said;
  ASSERT_TRUE(caller.ReadUntil("(Y/N) >", 10, &said));
  EXPECT_TRUE(Has(said, "        Restore *.* Of Volume #3 (Y/N) >")) << Escaped(said);
  EXPECT_FALSE(Has(said, "TOOLS.ZIP"));
  caller.Type("Y");
  ExitResult end = s.WaitExit(10);
  EXPECT_EQ(end.code, 255);
  std::vector<std::string> bat;
  EXPECT_TRUE(SplitCrLf(s.dir().Read("RESTORE.BAT"), bat));
  ASSERT_EQ(bat.size(), 6u);
  EXPECT_EQ(bat[2], "TAPE RESTORE *.* C:\\RESTORE\\ /V=3");
  // Whole-volume requests carry "*.*" both as the name and as the path on tape.
  EXPECT_EQ(s.dir().Read("RESTORE.DAT"), "1 *.* *.* 3 C:\\RESTORE\\\r\n");
}

TEST(Catalogue, LocalSessionRequestNamesNoPort) {
  SessionSetup setup;
  setup.caller_line = false;
  setup.args = {"/LOCAL"};
  DoorConfig config;
  // The restore command and the PORT line stay without a port, even though the config asks for
  // redirection.
  config.redirect = "Y";  // a local session never redirects
  setup.files["SPLBAY.CFG"] = config.Text();
  setup.files["TAPELIST.LST"] = CatalogueText(Library());
  setup.files["MainG"] = MainScreenFile();
  DoorSession s(setup);
  Terminal& console = s.console();
  ASSERT_TRUE(console.ReadUntil("to Continue "));
  console.Type("\r");
  ASSERT_TRUE(console.ReadUntil("Menu Command? "));
  console.Type("r");
  ASSERT_TRUE(console.ReadUntil(RestorePromptEnd()));
  // Typed in lower case; the confirmation and both request files carry the name in upper case.
  console.Type("list.com\r");
  ASSERT_TRUE(console.ReadUntil("Restore LIST.COM Of Volume #2 (Y/N) >"));
  console.Type("y");
  ExitResult end = s.WaitExit(10);
  EXPECT_EQ(end.code, 255);
  EXPECT_EQ(s.dir().Read("RESTORE.DAT"), " LIST.COM \\UTIL\\LIST.COM 2 C:\\RESTORE\\\r\n");
  std::vector<std::string> bat;
  EXPECT_TRUE(SplitCrLf(s.dir().Read("RESTORE.BAT"), bat));
  ASSERT_EQ(bat.size(), 6u);
  EXPECT_EQ(bat[2], "TAPE RESTORE \\UTIL\\LIST.COM C:\\RESTORE\\ /V=2");
  if (VtScreen::Available()) {
    // The request as the sysop sees it, on the local screen only. The final "Returning you to
    // DOS" may scroll the screen by a line or two, so look for the five lines in order.
    VtScreen local(25, 80, true);
    local.Feed(console.All());
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(local.Row(r));
    auto at = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
      // Prefix test: rfind at position 0 only matches a row that starts with the 19 blanks and
      // "Start Time (".
      return row.rfind(std::string(19, ' ') + "Start Time (", 0) == 0;
    });
    ASSERT_NE(at, rows.end()) << local.Dump();
    // The four rows after the start-time row must exist on screen before at[1] to at[4] are read.
    ASSERT_LE(at + 5, rows.end()) << local.Dump();
    EXPECT_TRUE(std::regex_match(*at, std::regex(" {19}Start Time \\(\\d\\d:\\d\\d:\\d\\d\\) on "
                                                 "\\(\\d\\d-\\d\\d-\\d{4}\\)")))
        << *at;
    EXPECT_EQ(at[1], std::string(19, ' ') + "USER: SysOp");
    EXPECT_EQ(at[2], std::string(19, ' ') + "FILE: LIST.COM");
    EXPECT_EQ(at[3], std::string(19, ' ') + "VOLU: 2");
    EXPECT_EQ(at[4], std::string(19, ' ') + "PORT:");
  }
}

TEST(Catalogue, RefusedRestoreRequestsWriteNothing) {
  DoorSession s(LibrarySetup());
  Terminal& caller = s.caller();
  ASSERT_TRUE(ReachMainMenu(s));

  // Wild cards: the prompt comes again.
  caller.Type("R");
  ASSERT_TRUE(caller.ReadUntil(RestorePromptEnd()));
  caller.Type("*.TXT\r");
  std::string said;
  ASSERT_TRUE(caller.ReadUntil(") to Continue ", 10, &said));
  // A wild card is refused before any catalogue search and brings the same restore prompt back
  // after the pause; the empty answer that follows leaves it for the menu.
  EXPECT_TRUE(
      Has(said, "(Sorry no \x1b[0m\x1b[1;31;40mwild card\x1b[0m\x1b[1;33;40m characters!!)"))
      << Escaped(said);
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil(RestorePromptEnd(), 10, &said));
  EXPECT_FALSE(Has(said, "Menu Command?")) << "the restore prompt again, not the menu";
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));

  // A file only in the closed volume, and one in no volume at all.
  for (const char* name : {"SECRET.BAT", "MISSING.TXT"}) {
    SCOPED_TRACE(name);
    caller.Type("R");
    ASSERT_TRUE(caller.ReadUntil(RestorePromptEnd()));
    caller.Type(std::string(name) + "\r");
    ASSERT_TRUE(caller.ReadUntil(std::string("(") + name + " Not Found in Tape Listing)"));
    ASSERT_TRUE(caller.ReadUntil(") to Continue "));
    caller.Type("\r");
    ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  }

  // N at the confirmation.
  ASSERT_TRUE(RequestFile(s, "README.TXT", &said));
  caller.Type("n");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));

  caller.Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
  // None of the refusals, nor the N at the confirmation, may leave request files behind.
  for (const char* name : {"LOCKED", "RESTORE.DAT", "RESTORE.BAT"})
    EXPECT_FALSE(s.dir().Exists(name)) << name;
}

TEST(Catalogue, RequestWhileLockedLeavesTheRequestFilesAlone) {
  SessionSetup setup = LibrarySetup();
  // A lock from another node is present, together with that node's request files.
  setup.files["LOCKED"] = "LOCKED ON 01-02-1993 AT 10:00:00\r\n";
  setup.files["RESTORE.DAT"] = "2 LIST.COM \\UTIL\\LIST.COM 2 C:\\RESTORE\\\r\n";
  setup.files["RESTORE.BAT"] = "earlier batch\r\n";
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  std::string said;
  ASSERT_TRUE(RequestFile(s, "README.TXT", &said));
  s.caller().Type("Y");
  ASSERT_TRUE(
      s.caller().ReadUntil("SORRY, THE TAPE DRIVE IS IN USE BY ANOTHER NODE PLEASE TRY LATER"));
  ASSERT_TRUE(s.caller().ReadUntil(") to Continue "));
  s.caller().Type("\r");
  ASSERT_TRUE(s.caller().ReadUntil("> Menu Command? "));
  s.caller().Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
  // After the refusal all three files are byte for byte as they were, and the session still ends
  // with a normal quit.
  EXPECT_EQ(s.dir().Read("LOCKED"), "LOCKED ON 01-02-1993 AT 10:00:00\r\n");
  EXPECT_EQ(s.dir().Read("RESTORE.DAT"), "2 LIST.COM \\UTIL\\LIST.COM 2 C:\\RESTORE\\\r\n");
  EXPECT_EQ(s.dir().Read("RESTORE.BAT"), "earlier batch\r\n");
}

TEST(Catalogue, NodesConfirmingTogetherGetTheTapeDriveOneAtATime) {
  constexpr int kNodes = 4;
  ScratchDir shared;
  std::vector<std::unique_ptr<DoorSession>> nodes;
  for (int n = 1; n <= kNodes; ++n) {
    SessionSetup setup = LibrarySetup();
    std::string node = "NODE" + std::to_string(n);
    DoorConfig config;
    config.drop_file = node + "\\DOOR.SYS";
    std::vector<std::string> door_sys = StandardDoorSys();
    door_sys[3] = std::to_string(n);
    // The default names from LibrarySetup are removed so each node reads only its own config and
    // DOOR.SYS.
    setup.files.erase("SPLBAY.DOR");
    setup.files.erase("DOOR.SYS");
    setup.files[node + ".DOR"] = config.Text();
    setup.files[node + "/DOOR.SYS"] = JoinLines(door_sys);
    setup.args = {node + ".DOR"};
    setup.shared_dir = shared.dir();
    nodes.push_back(std::make_unique<DoorSession>(setup));
  }
  std::string said;
  for (auto& node : nodes) ASSERT_TRUE(ReachMainMenu(*node));
  for (auto& node : nodes) ASSERT_TRUE(RequestFile(*node, "README.TXT", &said));
  // All four confirmations are sent back to back once every node waits at the question, so they
  // race for the lock.
  for (auto& node : nodes) node->caller().Type("Y");

  LockRaceOutcome race;
  ASSERT_NO_FATAL_FAILURE(SettleLockRace(nodes, 100, 0.1, 10, race));
  // Exactly one node may get the tape drive and every other one must be refused.
  EXPECT_EQ(race.granted, 1);
  EXPECT_EQ(race.refused, kNodes - 1);
  std::vector<std::string> requests;
  // Read in binary so the CR line ends survive for SplitCrLf; the shared RESTORE.DAT must hold the
  // winner's request alone.
  std::ifstream in(shared.Path("RESTORE.DAT"), std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(SplitCrLf(all, requests));
  EXPECT_EQ(requests.size(), 1u) << Escaped(all);
  EXPECT_TRUE(shared.Exists("LOCKED"));
  EXPECT_TRUE(shared.Exists("RESTORE.BAT"));
}

}  // namespace
}  // namespace splbay::e2e
