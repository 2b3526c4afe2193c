// A restore request against what a hostile catalogue, a hostile answer or another account on the
// machine can put in its way: another spelling of a closed volume's number, links and foreign
// files planted under the request files' names, and catalogue names cmd.exe would act on.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

// Builds a catalogue line: the name cut or padded to 12 columns, the size right-aligned in 14
// columns (unpadded when longer), then a fixed date and the directory. For example, "100" gets 11
// leading spaces.
std::string FileLine(const std::string& name, const std::string& size, const std::string& dir) {
  std::string padded_name = (name + std::string(12, ' ')).substr(0, 12);
  std::string padded_size = std::string(size.size() < 14 ? 14 - size.size() : 0, ' ') + size;
  return padded_name + padded_size + "  03-14-93   12:00a    " + dir;
}

std::string Volume(const std::string& number, const std::string& total,
                   const std::vector<std::string>& files) {
  // Writes a volume header line, then the total line, then each file line, with every line ending
  // in CRLF.
  std::string text = "************Volume # " + number + "\r\n************ " + total + "\r\n";
  for (const std::string& f : files) text += f + "\r\n";
  return text;
}

bool Has(const std::string& bytes, const std::string& text) {
  return bytes.find(text) != std::string::npos;
}

std::string Line3(const std::string& batch) {
  std::vector<std::string> lines;
  SplitCrLf(batch, lines);
  // Gives a message quoting the whole batch when there is no third line, so a failed comparison
  // shows what was written.
  return lines.size() > 2 ? lines[2] : "(no line 3 in \"" + Escaped(batch) + "\")";
}

// Answers at the F command's volume prompt, in volume mode: the answer's number decides.
TEST(RestoreRequestSafety, ClosedVolumeStaysClosedWhateverTheSpellingOfItsNumber) {
  DoorConfig config;
  config.restore_mode = "V";
  config.highest_volume = "20";
  config.locked_volumes = "13";
  SessionSetup setup = DoorSysSetup(StandardDoorSys(), config);
  // Volume 4's total is larger than any free space, so asking for it stops at the space check.
  // Volume 13 is the locked volume.
  setup.files["TAPELIST.LST"] =
      Volume("3", "1,000", {FileLine("README.TXT", "1,000", "\\DOCS\\")}) +
      Volume("4", "999,999,999,999,999", {FileLine("HUGE.DAT", "999,999,999,999,999", "\\")}) +
      Volume("13", "5,000", {FileLine("SECRET.DOC", "5,000", "\\PRIVATE\\")});
  DoorSession s(setup);
  Terminal& caller = s.caller();
  ASSERT_TRUE(ReachMainMenu(s));
  struct Case {
    const char* command;  // F: the volume prompt; R: the restore prompt
    const char* answer;
    const char* notice;
  };
  const char kLockedOut[] = "That Volume Has Been Locked Out By The SysOp.";
  const char kBad[] = "Bad volume number or volume does not exist?";
  // F answers that read as 13 (leading zeros or a decimal) get the lock-out notice. The R answers
  // and "13ABC" get the bad-number notice. In no case may a (Y/N) question come first.
  for (const Case& c :
       {Case{"F", "13", kLockedOut}, Case{"F", "013", kLockedOut}, Case{"F", "0013", kLockedOut},
        Case{"F", "13.0", kLockedOut}, Case{"R", "13", kBad}, Case{"R", "013", kBad},
        Case{"R", "13.0", kBad}, Case{"R", "1.3E1", kBad}, Case{"F", "13ABC", kBad},
        // The space check finds volume 4 by its number too.
        Case{"F", "04", "Not enough Hard Disk bytes left to restore Volume"}}) {
    SCOPED_TRACE(std::string(c.command) + " " + c.answer);
    caller.Type(c.command);
    // The F and R prompts end differently, so the awaited text depends on the command's first
    // letter.
    ASSERT_TRUE(caller.ReadUntil(*c.command == 'F' ? "to Quit) \x1b[0m" : " to Quit ) > \x1b[0m"));
    caller.Type(std::string(c.answer) + "\r");
    std::string said;
    ASSERT_TRUE(caller.ReadUntil(c.notice, 10, &said)) << Escaped(said);
    EXPECT_FALSE(Has(said, "(Y/N)")) << Escaped(said);
    ASSERT_TRUE(caller.ReadUntil(") to Continue "));
    caller.Type("\r");
    ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  }
  // After every refused case, no lock file or batch file may be left behind.
  EXPECT_FALSE(s.dir().Exists("LOCKED"));
  EXPECT_FALSE(s.dir().Exists("RESTORE.BAT"));
  // An open volume asked for as 3.0 is volume 3, named as the catalogue names it.
  caller.Type("F");
  ASSERT_TRUE(caller.ReadUntil("to Quit) \x1b[0m"));
  caller.Type("3.0\r");
  std::string said;
  ASSERT_TRUE(caller.ReadUntil("(Y/N) >", 10, &said));
  EXPECT_TRUE(Has(said, "Restore *.* Of Volume #3 (Y/N)")) << Escaped(said);
  caller.Type("Y");
  // A confirmed request ends the door with 255, and the batch names the volume as 3, not 3.0.
  EXPECT_EQ(s.WaitExit(10).code, 255);
  EXPECT_EQ(Line3(s.dir().Read("RESTORE.BAT")), "TAPE RESTORE *.* C:\\RESTORE\\ /V=3");
  EXPECT_EQ(s.dir().Read("RESTORE.DAT"), "1 *.* *.* 3 C:\\RESTORE\\\r\n");
}

// What another account may have put in the door's folder under a request file's name.
struct Planted {
  // Names the test instance through the name generator of INSTANTIATE_TEST_SUITE_P and through
  // PrintTo.
  const char* label;
  const char* name;  // RESTORE.BAT or RESTORE.DAT
  enum Kind { kSymlink, kHardLink, kForeignFile } kind;
  const char* reason;  // what standard error gives as the reason
};

// Makes gtest print the parameter by its label instead of by its raw bytes.
void PrintTo(const Planted& p, std::ostream* os) {
  *os << p.label;
}

class PlantedRequestFile : public testing::TestWithParam<Planted> {};

TEST_P(PlantedRequestFile, IsNeitherWrittenThroughNorIntoAndTheRequestIsRefused) {
  const Planted& p = GetParam();
  // Handing a file to another account's ids with chown needs root, so this kind is skipped
  // otherwise.
  if (p.kind == Planted::kForeignFile && geteuid() != 0)
    GTEST_SKIP() << "giving a file to another account needs root";
  SessionSetup setup = DoorSysSetup();
  // This text is shown only when a request is accepted; the check near the end expects it to be
  // absent.
  setup.files["POSTG"] = "Your file will wait in the download area.\r\n\x1a";
  DoorSession s(setup);
  // The door's account's own file elsewhere, which a link would lead the request into.
  const std::string victim = s.dir().root() + "/victim.txt";
  const std::string victim_bytes = "the door account's own file\n";
  { std::ofstream(victim, std::ios::binary) << victim_bytes; }
  const std::string planted = s.dir().Path(p.name);
  std::string planted_bytes;
  switch (p.kind) {
    case Planted::kSymlink:
      ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
      break;
    case Planted::kHardLink:
      ASSERT_EQ(link(victim.c_str(), planted.c_str()), 0);
      break;
    case Planted::kForeignFile:
      planted_bytes = "echo planted by another account\r\n";
      s.dir().Write(p.name, planted_bytes);
      ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
      break;
  }
  // SPLBAY.ERR linked too: the error record is not written through either.
  const std::string log_victim = s.dir().root() + "/log-victim.txt";
  { std::ofstream(log_victim, std::ios::binary) << victim_bytes; }
  // Every instance also plants a link at the error record's name, so each run checks that record
  // as well.
  ASSERT_EQ(symlink(log_victim.c_str(), s.dir().Path("SPLBAY.ERR").c_str()), 0);

  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Type("R");
  ASSERT_TRUE(s.caller().ReadUntil(" to Quit ) > \x1b[0m"));
  s.caller().Type("README.TXT\r");
  ASSERT_TRUE(s.caller().ReadUntil("(Y/N) >"));
  s.caller().Type("Y");
  ExitResult end = s.WaitExit(15);
  EXPECT_TRUE(end.exited);
  // Exit code 2 tells a refused request apart from the 255 of a completed one.
  EXPECT_EQ(end.code, 2) << "a run-time error, not a restore";

  std::ifstream in(victim, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), victim_bytes);
  std::ifstream log_in(log_victim, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log_in), {}), victim_bytes);
  struct stat st {};
  // lstat examines the planted entry itself, not whatever a symlink points to.
  ASSERT_EQ(lstat(planted.c_str(), &st), 0);
  if (p.kind == Planted::kSymlink) {
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
  if (p.kind == Planted::kHardLink) {
    // A count of 2 means the victim and the planted name still share one file, so the door neither
    // replaced nor unlinked it.
    EXPECT_EQ(st.st_nlink, 2u);
  }
  if (p.kind == Planted::kForeignFile) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(s.dir().Read(p.name), planted_bytes);
  }
  EXPECT_FALSE(s.dir().Exists("LOCKED")) << "the lock taken for the request is given back";
  // The request's other file must not be created on its own either.
  const std::string other = std::string(p.name) == "RESTORE.BAT" ? "RESTORE.DAT" : "RESTORE.BAT";
  EXPECT_FALSE(s.dir().Exists(other));
  EXPECT_FALSE(Has(s.caller().All(), "Your file will wait")) << "the caller is told of no request";
  const std::string err = s.Stderr();
  // The reasons in the parameters are prefixes of the door's message, matched together with the
  // file's name.
  EXPECT_TRUE(Has(err, std::string(p.name) + ": " + p.reason)) << err;
  EXPECT_TRUE(Has(err, "[SPLBAY.ERR not written: a link is in its place")) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlantedRequestFile,
    testing::Values(
        Planted{"BatchSymlink", "RESTORE.BAT", Planted::kSymlink, "a link is in its place"},
        Planted{"BatchHardLink", "RESTORE.BAT", Planted::kHardLink, "not a plain file of the"},
        Planted{"BatchOfAnotherAccount", "RESTORE.BAT", Planted::kForeignFile,
                "not a plain file of the"},
        Planted{"LogSymlink", "RESTORE.DAT", Planted::kSymlink, "a link is in its place"},
        Planted{"LogOfAnotherAccount", "RESTORE.DAT", Planted::kForeignFile,
                "not a plain file of the"}),
    [](const testing::TestParamInfo<Planted>& info) { return info.param.label; });

// Legal DOS names from the tape software's catalogue that cmd.exe would act on.
TEST(RestoreRequestSafety, DosBatchQuotesCatalogueNamesOrRefusesThem) {
  // '&' and '%' are legal in DOS names, but the batch language treats them specially.
  SessionSetup setup = DoorSysSetup();
  setup.files["TAPELIST.LST"] =
      Volume("1", "1,000",
             {FileLine("A&CALC.TXT", "100", "\\UP&LOAD\\"), FileLine("100%.TXT", "100", "\\")});
  DoorSession s(setup);
  Terminal& caller = s.caller();
  ASSERT_TRUE(ReachMainMenu(s));
  caller.Type("R");
  ASSERT_TRUE(caller.ReadUntil(" to Quit ) > \x1b[0m"));
  // A name with '%' is refused before any confirmation, and the refusal goes to the error record
  // rather than into a batch.
  caller.Type("100%.TXT\r");
  std::string said;
  ASSERT_TRUE(caller.ReadUntil("Cannot Be Restored Here, Please Tell The Sysop)", 10, &said));
  EXPECT_FALSE(Has(said, "(Y/N)")) << Escaped(said);
  ASSERT_TRUE(caller.ReadUntil(") to Continue "));
  caller.Type("\r");
  ASSERT_TRUE(caller.ReadUntil("> Menu Command? "));
  EXPECT_FALSE(s.dir().Exists("LOCKED"));
  EXPECT_FALSE(s.dir().Exists("RESTORE.BAT"));
  const std::string log = s.dir().Read("SPLBAY.ERR");
  // The error record carries both where the refusal arose and why.
  EXPECT_TRUE(Has(log, " in Line 166 ")) << log;
  EXPECT_TRUE(Has(log, "RESTORE.BAT: \\100%.TXT cannot be written for cmd.exe")) << log;

  caller.Type("R");
  ASSERT_TRUE(caller.ReadUntil(" to Quit ) > \x1b[0m"));
  caller.Type("A&CALC.TXT\r");
  ASSERT_TRUE(caller.ReadUntil("(Y/N) >"));
  caller.Type("Y");
  EXPECT_EQ(s.WaitExit(10).code, 255);
  // A name with '&' is accepted, but its full path is wrapped in quotes in the batch line.
  EXPECT_EQ(Line3(s.dir().Read("RESTORE.BAT")),
            "TAPE RESTORE \"\\UP&LOAD\\A&CALC.TXT\" C:\\RESTORE\\ /V=1");
}

}  // namespace
}  // namespace splbay::e2e
