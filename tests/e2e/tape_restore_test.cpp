// A restore carried out on Linux, from catalogue to file on disk: volumes made here by GNU tar,
// bsdtar, zip and cpio; splbay-tape catalogues them; a caller (a piped /LOCAL session, started
// by the door script as a BBS would start it) searches, finds and confirms; the door ends with
// 255, the script runs RESTORE.BAT with splbay-tape as TAPE, and the file is in the restore folder.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/door_harness.h"
#include "tests/e2e/shell_files.h"
#include "tests/support/scratch_folder.h"

namespace splbay::e2e {
namespace {

namespace fs = std::filesystem;

std::string Bin(const std::string& name) {
  return fs::path(DoorBinary()).parent_path().string() + "/" + name;
}

// Bytes no text tool would keep: every byte value, and more than one archive block.
std::string Binary(int seed) {
  std::string b;
  for (int i = 0; i < 70000; ++i) b += static_cast<char>((i * 7 + seed) & 0xff);
  return b;
}

struct Session {
  int code = -1;
  std::string screen;  // what the local screen and the restore printed, escape sequences removed
};

class TapeRestore : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.str();
    volumes_ = root_ + "/volumes";
    node_ = root_ + "/bbs/node";
    restore_ = root_ + "/bbs/restore dir/";
    for (const std::string& d : {volumes_, node_, restore_, root_ + "/src"})
      fs::create_directories(d);
  }
  void TearDown() override {
    if (HasFailure()) scratch_.Keep();
  }

  // Lines 1-18 of SPLBAY.CFG as a Linux sysop writes them: LF line ends, shell lines 13-18.
  void WriteConfig(const std::string& mode) {
    const std::vector<std::string> lines = {"local sessions read from line 6",
                                            "Tape Vault",
                                            "Ada",
                                            "Keeper",
                                            "",
                                            mode,
                                            "N",
                                            "N",
                                            restore_,
                                            "",
                                            "20",
                                            "9",
                                            "echo 'restore batch started'",
                                            ": two",
                                            "(the restore command)",
                                            "rm -f LOCKED",
                                            "echo 'back to the BBS'",
                                            ": end"};
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    Spit(node_ + "/SPLBAY.CFG", text);
  }

  // A caller's keys, piped to the door as the BBS's door script starts it.
  Session Caller(const std::string& keys) {
    Spit(root_ + "/keys", keys);
    const std::string out = root_ + "/session.out";
    Session s;
    s.code = Sh("cd " + Quoted(node_) + " && env -i PATH=/usr/bin:/bin HOME=" + Quoted(root_) +
                " TERM=dumb SPLBAY_VOLUMES=" + Quoted(volumes_) + " timeout 60 " +
                Quoted(Bin("splbay-door")) + " /LOCAL <" + Quoted(root_ + "/keys") + " >" +
                Quoted(out) + " 2>&1");
    std::string raw = Slurp(out);
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\x1b') {
        while (i < raw.size() && !std::isalpha(static_cast<unsigned char>(raw[i]))) ++i;
        continue;
      }
      if (raw[i] != '\r') s.screen += raw[i];
    }
    return s;
  }

  std::string Catalogue() {
    EXPECT_EQ(Sh("cd " + Quoted(node_) + " && " + Quoted(Bin("splbay-tape")) + " catalogue " +
                 Quoted(volumes_) + " 2>" + Quoted(root_ + "/catalogue.log")),
              0)
        << Slurp(root_ + "/catalogue.log");
    return Slurp(node_ + "/TAPELIST.LST");
  }

  test_support::ScratchFolder scratch_{"tape_restore"};
  std::string root_, volumes_, node_, restore_;
};

TEST_F(TapeRestore, FilesFromEveryArchiverComeBackByteIdentical) {
  const std::string src = root_ + "/src";
  Spit(src + "/gnu/docs/readme.txt", "GNU tar's file\n");
  Spit(src + "/bsd/tools/Long Tool Name.bin", Binary(1));
  Spit(src + "/zip/ZIPPED.DAT", Binary(2));
  Spit(src + "/cpio/etc/cpioed.cfg", "from cpio\n");
  ASSERT_EQ(
      Sh("cd " + Quoted(src + "/gnu") + " && tar -cf " + Quoted(volumes_ + "/1.tar") + " docs"), 0);
  ASSERT_EQ(Sh("cd " + Quoted(src + "/bsd") + " && bsdtar -czf " +
               Quoted(volumes_ + "/0002.tar.gz") + " tools"),
            0);
  ASSERT_EQ(Sh("cd " + Quoted(src + "/zip") + " && zip -q " + Quoted(volumes_ + "/10.zip") +
               " ZIPPED.DAT"),
            0);
  ASSERT_EQ(Sh("cd " + Quoted(src + "/cpio") + " && find etc | cpio --quiet -o -H newc >" +
               Quoted(volumes_ + "/3.cpio")),
            0);
  const std::string catalogue = Catalogue();
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(catalogue, lines)) << Escaped(catalogue);
  std::vector<std::string> headers;
  for (const std::string& l : lines)
    if (l.rfind("************Volume #", 0) == 0) headers.push_back(l.substr(20));
  EXPECT_EQ(headers, (std::vector<std::string>{"1", "2", "3", "10"}));
  EXPECT_NE(catalogue.find("LONGTO~1.BIN        70,000  "), std::string::npos) << catalogue;
  WriteConfig("F");

  struct Case {
    const char* search;  // what the caller searches for
    const char* name;    // the catalogue name the caller then asks for
    const char* volume;
    std::string restored;  // the file that appears in the restore folder
    std::string original;
  };
  const Case cases[] = {
      {"readme", "README.TXT", "1", "readme.txt", src + "/gnu/docs/readme.txt"},
      {"longto", "LONGTO~1.BIN", "2", "LONGTO~1.BIN", src + "/bsd/tools/Long Tool Name.bin"},
      {"cpioed", "CPIOED.CFG", "3", "cpioed.cfg", src + "/cpio/etc/cpioed.cfg"},
      {"zipped", "ZIPPED.DAT", "10", "ZIPPED.DAT", src + "/zip/ZIPPED.DAT"},
  };
  // One caller after another: each finds the lock gone that the one before took.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = Caller(std::string("\rL") + c.search + "\rR" + c.name + "\rY");
    EXPECT_EQ(s.code, 0) << s.screen;
    EXPECT_NE(s.screen.find(std::string(c.name) + "  "), std::string::npos) << "search hit\n"
                                                                            << s.screen;
    EXPECT_NE(s.screen.find("restore batch started"), std::string::npos) << s.screen;
    EXPECT_NE(s.screen.find("from volume #" + std::string(c.volume) + " as " + c.restored),
              std::string::npos)
        << s.screen;
    EXPECT_NE(s.screen.find("back to the BBS"), std::string::npos) << s.screen;
    EXPECT_EQ(Slurp(restore_ + c.restored), Slurp(c.original));
    EXPECT_FALSE(fs::exists(node_ + "/LOCKED")) << "the batch gives the lock back";
  }
  const std::string bat = Slurp(node_ + "/RESTORE.BAT");
  EXPECT_EQ(bat.find('\r'), std::string::npos) << Escaped(bat);
  EXPECT_NE(bat.find("TAPE RESTORE '\\ZIPPED.DAT' '" + restore_ + "' /V=10\n"), std::string::npos)
      << Escaped(bat);

  // The same file again: the door sees it on the disk and writes no request.
  Session again = Caller("\rRZIPPED.DAT\r\rQ");
  EXPECT_NE(again.screen.find("File Exists on Hard Drive!"), std::string::npos) << again.screen;
  EXPECT_EQ(again.code, 254) << again.screen;
}

TEST_F(TapeRestore, WholeVolumeComesBackWithItsFolders) {
  const std::string src = root_ + "/src";
  Spit(src + "/v/a/one.txt", "one\n");
  Spit(src + "/v/a/b/two words.bin", Binary(3));
  ASSERT_EQ(Sh("cd " + Quoted(src + "/v") + " && tar -czf " + Quoted(volumes_ + "/4.tgz") + " a"),
            0);
  Catalogue();
  WriteConfig("V");
  Session s = Caller("\rR4\rY");
  EXPECT_EQ(s.code, 0) << s.screen;
  EXPECT_NE(s.screen.find("Restored volume #4"), std::string::npos) << s.screen;
  EXPECT_EQ(Slurp(restore_ + "a/one.txt"), "one\n");
  EXPECT_EQ(Slurp(restore_ + "a/b/two words.bin"), Binary(3));
  EXPECT_FALSE(fs::exists(node_ + "/LOCKED"));
  EXPECT_NE(Slurp(node_ + "/RESTORE.BAT").find("TAPE RESTORE '*.*' '"), std::string::npos);
}

TEST_F(TapeRestore, NamesLeadingOutsideAreRefusedAndNothingIsWrittenThere) {
  const std::string src = root_ + "/src/h";
  Spit(src + "/ok", "kept\n");
  Spit(src + "/evil", "escaped\n");
  Spit(src + "/abs", "absolute\n");
  const std::string outside = root_ + "/abs-target";
  ASSERT_EQ(Sh("cd " + Quoted(src) + " && bsdtar -cf " + Quoted(volumes_ + "/5.tar") +
               " -P -s ',^ok$,ok.txt,' -s ',^evil$,../../x,' -s " +
               Quoted(",^abs$," + outside + ",") + " ok evil abs"),
            0);
  const std::string catalogue = Catalogue();
  EXPECT_NE(catalogue.find("OK.TXT"), std::string::npos) << catalogue;
  EXPECT_EQ(catalogue.find(" X "), std::string::npos) << "no line for ../../x\n" << catalogue;
  EXPECT_EQ(catalogue.find("ABS-TA"), std::string::npos) << catalogue;

  // Asked for by hand, as a sysop might: refused with a reason, nothing written.
  for (const std::string& name : {std::string("..\\..\\X"), outside}) {
    const std::string out = root_ + "/tape.out";
    int code =
        Sh("cd " + Quoted(node_) + " && " + Quoted(Bin("TAPE")) + " --volumes " + Quoted(volumes_) +
           " RESTORE " + Quoted(name) + " " + Quoted(restore_) + " /V=5 >" + Quoted(out) + " 2>&1");
    EXPECT_EQ(code, 3) << Slurp(out);
    EXPECT_NE(Slurp(out).find("refused"), std::string::npos) << Slurp(out);
  }
  EXPECT_TRUE(fs::is_empty(restore_));

  WriteConfig("V");
  Session s = Caller("\rR5\rY");
  EXPECT_NE(s.screen.find("refused ../../x"), std::string::npos) << s.screen;
  EXPECT_NE(s.screen.find("refused " + outside), std::string::npos) << s.screen;
  EXPECT_EQ(Slurp(restore_ + "ok.txt"), "kept\n");
  EXPECT_FALSE(fs::exists(outside));
  std::vector<std::string> stray;
  for (const auto& e : fs::recursive_directory_iterator(root_))
    if (e.path().filename() == "x") stray.push_back(e.path().string());
  EXPECT_EQ(stray, std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(node_ + "/LOCKED"));
}

TEST_F(TapeRestore, MissingVolumeIsReportedToTheCaller) {
  Spit(root_ + "/src/m/gone.txt", "gone\n");
  ASSERT_EQ(Sh("cd " + Quoted(root_ + "/src/m") + " && tar -cf " + Quoted(volumes_ + "/6.tar") +
               " gone.txt"),
            0);
  Catalogue();
  fs::remove(volumes_ + "/6.tar");
  Spit(volumes_ + "/7.tar.gz", "");  // the folder is there, volume 6 is not
  WriteConfig("F");
  Session s = Caller("\rRGONE.TXT\rY");
  EXPECT_NE(s.screen.find("volume #6 is not in the library"), std::string::npos) << s.screen;
  EXPECT_TRUE(fs::is_empty(restore_));
  EXPECT_FALSE(fs::exists(node_ + "/LOCKED"));
}

TEST_F(TapeRestore, DoorScriptPassesOtherExitCodesOn) {
  WriteConfig("F");
  Spit(node_ + "/TAPELIST.LST", "************Volume #1\r\n************0\r\n");
  Session s = Caller("\rQ");  // the caller leaves the door: 254 goes back to the BBS
  EXPECT_EQ(s.code, 254) << s.screen;
  EXPECT_EQ(s.screen.find("restore batch started"), std::string::npos);
}

}  // namespace
}  // namespace splbay::e2e
