// The splbay-tape program on volumes written in the test (through libarchive, so that names no
// honest archiver writes can be tried): what RESTORE writes, what it refuses, what it says, and
// the catalogue it builds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tape/volume_files.h"
#include "tests/tape/tape_fixture.h"

namespace {

using namespace splbay::tape_test;

class TapeProgram : public ::testing::Test, public TapeFixture {
 protected:
  TapeProgram() : TapeFixture("tape_program") {}
};

// The restore tests run on both kinds of volume: an archive file and a volume folder.
enum class Source { kArchive, kFolder };

class TapeRestore : public ::testing::TestWithParam<Source>, public TapeFixture {
 protected:
  TapeRestore() : TapeFixture("tape_restore") { folder_volumes_ = GetParam() == Source::kFolder; }
};

std::string SourceName(const ::testing::TestParamInfo<Source>& info) {
  return info.param == Source::kFolder ? "Folder" : "Archive";
}

INSTANTIATE_TEST_SUITE_P(Sources, TapeRestore, ::testing::Values(Source::kArchive, Source::kFolder),
                         SourceName);

TEST_P(TapeRestore, RestoresOneMemberByItsDosPath) {
  Volume(volumes_ + "/0007.tar", {{"util/", "", AE_IFDIR},
                                  {"util/list.com", "LIST PROGRAM\x00\xff", AE_IFREG},
                                  {"util/Long Name Here.text", "long one"},
                                  {"util/other.txt", "other"}});
  const std::string cases[][2] = {{"\\UTIL\\LIST.COM", "list.com"},
                                  {"/util/LONGNA~1.TEX", "LONGNA~1.TEX"},
                                  {"UTIL/other.TXT", "other.txt"},
                                  {"\\util\\Long Name Here.text", "LONGNA~1.TEX"}};
  for (const auto& c : cases) {
    fs::remove_all(restore_);
    fs::create_directories(restore_);
    RunResult r = Restore(c[0], "7");
    EXPECT_EQ(r.code, 0) << c[0] << "\n" << r.out;
    EXPECT_TRUE(fs::exists(restore_ + "/" + c[1])) << c[0] << "\n" << r.out;
    EXPECT_EQ(std::distance(fs::directory_iterator(restore_), fs::directory_iterator()), 1);
    EXPECT_NE(r.out.find("Restored " + c[0] + " from volume #7"), std::string::npos) << r.out;
  }
  EXPECT_EQ(Slurp(restore_ + "/LONGNA~1.TEX"), "long one");
}

TEST_P(TapeRestore, NeverOverwritesAFileAlreadyThere) {
  Volume(volumes_ + "/1.tar", {{"a.txt", "from tape"}});
  std::ofstream(restore_ + "/a.txt") << "mine";
  RunResult r = Restore("\\A.TXT", "1");
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.out.find("a.txt is already in"), std::string::npos) << r.out;
  EXPECT_EQ(Slurp(restore_ + "/a.txt"), "mine");
  r = Restore("*.*", "1");
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(Slurp(restore_ + "/a.txt"), "mine");
}

TEST_P(TapeRestore, MissingVolumeOrMemberGivesAClearMessage) {
  Volume(volumes_ + "/1.tar", {{"a.txt", "x"}});
  RunResult r = Restore("\\A.TXT", "2");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("volume #2 is not in the library"), std::string::npos) << r.out;
  r = Restore("\\B.TXT", "1");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("\\B.TXT is not on volume #1"), std::string::npos) << r.out;
  r = Tape("RESTORE '\\A.TXT' /nonexistent/ /V=1");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("restore folder /nonexistent/"), std::string::npos) << r.out;
  r = Tape("RESTORE '\\A.TXT' " + Quoted(restore_) + " /V=x1");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("is not a number"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_empty(restore_));
}

TEST_P(TapeRestore, NamesLeadingOutsideAreRefusedAndNothingLandsThere) {
  Volume(volumes_ + "/3.tar", {{"../../x", "escaped"},
                               {root_ + "/abs", "absolute"},
                               {"ok.txt", "fine"},
                               {"out", "", AE_IFLNK, "../../"},
                               {"abs-link", "", AE_IFLNK, root_},
                               {"in", "", AE_IFLNK, "ok.txt"},
                               {"dot", "", AE_IFLNK, "."},
                               {"sneak", "", AE_IFLNK, "dot/.."},
                               {"out/y", "through the link"},
                               {"hard", "", AE_IFREG, "../../x"}});
  // A volume folder cannot hold the names that lead outside, nor a file below a link: only an
  // archive brings those.
  const bool archive = !folder_volumes_;
  RunResult r = Restore("..\\..\\X", "3");
  EXPECT_EQ(r.code, archive ? 3 : 2);
  EXPECT_EQ(r.out.find("refused ../../x") != std::string::npos, archive) << r.out;
  r = Restore(root_ + "/abs", "3");
  EXPECT_EQ(r.code, archive ? 3 : 2) << r.out;
  r = Restore("\\OUT", "3");  // a link is never a file to restore
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(fs::is_empty(restore_));

  r = Restore("*.*", "3");
  EXPECT_EQ(r.code, 3) << r.out;
  EXPECT_EQ(Slurp(restore_ + "/ok.txt"), "fine");
  EXPECT_TRUE(fs::is_symlink(restore_ + "/in"));
  EXPECT_EQ(fs::read_symlink(restore_ + "/in"), "ok.txt");
  EXPECT_FALSE(fs::is_symlink(restore_ + "/out"));  // refused; out/y then made it a folder
  if (archive) {
    EXPECT_EQ(Slurp(restore_ + "/out/y"), "through the link");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(restore_ + "/abs-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(restore_ + "/sneak")));
  for (const char* refused : {"refused out:", "refused abs-link:", "refused sneak:"})
    EXPECT_NE(r.out.find(refused), std::string::npos) << refused << "\n" << r.out;
  for (const char* refused : {"refused ../../x", "refused hard:"})
    EXPECT_EQ(r.out.find(refused) != std::string::npos, archive) << refused << "\n" << r.out;
  EXPECT_EQ(FilesOutsideRestore(), std::vector<std::string>{});
}

// A second name of a file is a link to the first one restored; a link to a file this restore did
// not make (a different file of that name was there) is not restored, and says so.
TEST_P(TapeRestore, HardLinksNameTheFileThisRestoreMade) {
  Volume(volumes_ + "/8.tar", {{"a.txt", "shared bytes"},
                               {"sub/b.txt", "", AE_IFREG, "a.txt"},
                               {"c.txt", "own"},
                               {"d.txt", "", AE_IFREG, "c.txt"}});
  std::ofstream(restore_ + "/c.txt") << "not the tape's";
  RunResult r = Restore("*.*", "8");
  EXPECT_EQ(r.code, 3) << r.out;
  struct stat a, b;
  ASSERT_EQ(stat((restore_ + "/a.txt").c_str(), &a), 0);
  ASSERT_EQ(stat((restore_ + "/sub/b.txt").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(Slurp(restore_ + "/sub/b.txt"), "shared bytes");
  EXPECT_FALSE(fs::exists(restore_ + "/d.txt"));
  EXPECT_NE(r.out.find("not restored d.txt: it links to c.txt, which this volume did not restore"),
            std::string::npos)
      << r.out;
  // The catalogue lists a file once, under the name that brings its data.
  r = Tape("catalogue --output " + Quoted(root_ + "/TAPELIST.LST"));
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string catalogue = Slurp(root_ + "/TAPELIST.LST");
  EXPECT_NE(catalogue.find("A.TXT"), std::string::npos) << catalogue;
  EXPECT_EQ(catalogue.find("B.TXT"), std::string::npos) << catalogue;
  EXPECT_EQ(catalogue.find("D.TXT"), std::string::npos) << catalogue;
}

TEST_P(TapeRestore, WholeVolumeKeepsFolders) {
  Volume(volumes_ + "/5.zip",
         {{"docs/", "", AE_IFDIR},
          {"docs/a b.txt", "A"},
          {"deep/er/c.bin", std::string(100000, '\x01')}},
         true);
  RunResult r = Restore("*.*", "05");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Slurp(restore_ + "/docs/a b.txt"), "A");
  EXPECT_EQ(Slurp(restore_ + "/deep/er/c.bin"), std::string(100000, '\x01'));
  EXPECT_NE(r.out.find("Restored volume #5"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\r\n"), std::string::npos);
}

TEST_F(TapeProgram, CatalogueListsVolumesInNumberOrder) {
  WriteVolume(volumes_ + "/10.zip", {{"Z.TXT", "zz"}}, true);
  WriteVolume(volumes_ + "/2.tar", {{"dos/", "", AE_IFDIR},
                                    {"dos/himem.sys", "12345"},
                                    {"../../x", "x"},
                                    {"a link", "", AE_IFLNK, "dos"}});
  std::ofstream(volumes_ + "/notes.txt") << "not a volume";
  RunResult r = Tape("catalogue --output " + Quoted(root_ + "/TAPELIST.LST"));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Slurp(root_ + "/TAPELIST.LST"),
            "************Volume #2\r\n"
            "************5\r\n"
            "HIMEM.SYS                5  12-04-93   10:13a    \\DOS\\\r\n"
            "************Volume #10\r\n"
            "************2\r\n"
            "Z.TXT                    2  12-04-93   10:13a    \\\r\n");
  EXPECT_NE(r.out.find("Volume #10"), std::string::npos);

  WriteVolume(volumes_ + "/002.tar", {{"b", "b"}});
  r = Tape("catalogue --output " + Quoted(root_ + "/TAPELIST.LST"));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("two files for volume #2"), std::string::npos) << r.out;
  EXPECT_EQ(Slurp(root_ + "/TAPELIST.LST").substr(0, 23), "************Volume #2\r\n");
}

TEST_F(TapeProgram, DamagedVolumeLeavesNoHalfFile) {
  std::string big(1 << 20, 'q');
  WriteVolume(volumes_ + "/4.tar", {{"big.dat", big}});
  fs::resize_file(volumes_ + "/4.tar", 600000);
  RunResult r = Restore("\\BIG.DAT", "4");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("failed"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_empty(restore_));
}

// A restore folder that fills up: every file past the limit fails to be written whole. The
// limit is the process's file size limit (a full disk's short writes and errors, without
// needing a file system of that size); SIGXFSZ is ignored so that the writes fail with EFBIG.
class TapeProgramFullDisk : public TapeRestore {
 protected:
  RunResult RestoreWithLimit(const std::string& tape_path, const std::string& volume,
                             int64_t limit) {
    return RunTape("--volumes " + Quoted(volumes_) + " RESTORE " + Quoted(tape_path) + " " +
                       Quoted(restore_ + "/") + " /V=" + volume,
                   "trap '' XFSZ; prlimit --fsize=" + std::to_string(limit));
  }
  std::vector<std::string> RestoredFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(restore_))
      if (e.is_regular_file()) names.push_back(e.path().string().substr(restore_.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
  }
};

INSTANTIATE_TEST_SUITE_P(Sources, TapeProgramFullDisk,
                         ::testing::Values(Source::kArchive, Source::kFolder), SourceName);

std::string Pattern(size_t size, int seed) {
  std::string b(size, '\0');
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 31 + seed) % 251 + 1);
  return b;
}

TEST_P(TapeProgramFullDisk, WholeVolumeRemovesWhatDidNotFitAndSaysWhich) {
  const std::vector<Member> members = {{"docs/", "", AE_IFDIR},
                                       {"docs/small.txt", Pattern(1000, 1)},
                                       {"docs/big one.bin", Pattern(200000, 2)},
                                       {"after.txt", Pattern(10, 3)},
                                       {"deep/big2.bin", Pattern(300000, 4)}};
  Volume(volumes_ + "/4.tar", members);
  RunResult r = RestoreWithLimit("*.*", "4", 100000);
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_EQ(RestoredFiles(), (std::vector<std::string>{"after.txt", "docs/small.txt"})) << r.out;
  EXPECT_EQ(Slurp(restore_ + "/docs/small.txt"), Pattern(1000, 1));
  EXPECT_EQ(Slurp(restore_ + "/after.txt"), Pattern(10, 3));
  // In member order: the archive's, or a volume folder's by name.
  const char* summary = folder_volumes_ ? "2 not restored: deep/big2.bin docs/big one.bin"
                                        : "2 not restored: docs/big one.bin deep/big2.bin";
  for (const char* said : {"not restored docs/big one.bin: File too large",
                           "not restored deep/big2.bin: File too large", summary,
                           "splbay-tape: volume #4 is not whole"})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;

  // Room again: the missing files come back, the whole ones already there count as restored.
  r = Restore("*.*", "4");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("kept docs/small.txt: already there, the same"), std::string::npos) << r.out;
  for (const Member& m : members) {
    if (m.type != AE_IFREG) continue;
    EXPECT_EQ(Slurp(restore_ + "/" + m.name), m.data) << m.name;
  }
}

TEST_P(TapeProgramFullDisk, OneFileThatDoesNotFitLeavesNothing) {
  // Just past the limit, and well past it: a short write and a refused one.
  for (size_t size : {size_t{65537}, size_t{1} << 20}) {
    fs::remove_all(restore_);
    fs::create_directories(restore_);
    Volume(volumes_ + "/6.tar", {{"big.dat", Pattern(size, 5)}});
    RunResult r = RestoreWithLimit("\\BIG.DAT", "6", 65536);
    EXPECT_EQ(r.code, 2) << size << "\n" << r.out;
    EXPECT_NE(r.out.find("restore of \\BIG.DAT failed: File too large; big.dat not restored"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Restored \\BIG.DAT"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(restore_)) << size;
  }
}

TEST_P(TapeRestore, AFileOfTheSameNameIsKeptButOnlyTheSameBytesCountAsRestored) {
  Volume(volumes_ + "/2.tar", {{"same.txt", "tape bytes"}, {"other.txt", "tape bytes"}});
  std::ofstream(restore_ + "/same.txt") << "tape bytes";
  std::ofstream(restore_ + "/other.txt") << "TAPE BYTES";  // same size, other bytes
  RunResult r = Restore("*.*", "2");
  EXPECT_EQ(r.code, 3) << r.out;
  EXPECT_NE(r.out.find("kept same.txt: already there, the same"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not restored other.txt: a different file of that name is already there"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Slurp(restore_ + "/other.txt"), "TAPE BYTES");
}

// GNU tar of a folder's content (tar -C dir -czf 4.tar.gz .) names every member ./NAME and
// starts with ./ itself: the names are those without ./, and ./ is the restore folder.
TEST_F(TapeProgram, DotSlashNamesAreTheNamesWithoutIt) {
  const std::string src = root_ + "/src";
  fs::create_directories(src + "/sub dir");
  std::ofstream(src + "/top.txt") << "top";
  std::ofstream(src + "/sub dir/inner.bin", std::ios::binary) << Pattern(70000, 6);
  ASSERT_EQ(
      std::system(
          ("tar -C " + Quoted(src) + " -czf " + Quoted(volumes_ + "/4.tar.gz") + " .").c_str()),
      0);
  WriteVolume(volumes_ + "/5.tar", {{".", "", AE_IFDIR}, {"./a/./b.txt", "b"}, {".//c.txt", "c"}});

  RunResult r = Tape("catalogue --output " + Quoted(root_ + "/TAPELIST.LST"));
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string catalogue = Slurp(root_ + "/TAPELIST.LST");
  for (const char* line : {"TOP.TXT                  3", "INNER.BIN           70,000",
                           "B.TXT                    1", "C.TXT                    1"})
    EXPECT_NE(catalogue.find(line), std::string::npos) << line << "\n" << catalogue;
  EXPECT_NE(catalogue.find("    \\SUBDIR~1\\\r\n"), std::string::npos) << catalogue;
  EXPECT_NE(catalogue.find("    \\A\\\r\n"), std::string::npos) << catalogue;
  EXPECT_EQ(catalogue.find("\\.\\"), std::string::npos) << catalogue;

  r = Restore("*.*", "4");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("refused"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  sub dir/inner.bin (70,000 bytes)"), std::string::npos) << r.out;
  EXPECT_EQ(Slurp(restore_ + "/top.txt"), "top");
  EXPECT_EQ(Slurp(restore_ + "/sub dir/inner.bin"), Pattern(70000, 6));

  r = Restore("*.*", "5");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Slurp(restore_ + "/a/b.txt"), "b");
  EXPECT_EQ(Slurp(restore_ + "/c.txt"), "c");
  fs::remove(restore_ + "/top.txt");
  r = Restore("\\TOP.TXT", "4");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Slurp(restore_ + "/top.txt"), "top");
}

// The volumes folder named once, in the settings file, for a run with no environment at all.
TEST_F(TapeProgram, VolumesFolderComesFromTheSettingsFile) {
  WriteVolume(volumes_ + "/1.tar", {{"a.txt", "from tape"}});
  const std::string config = root_ + "/tape.conf";
  const std::string restore = "RESTORE '\\A.TXT' " + Quoted(restore_ + "/") + " /V=1";
  const std::string env = "env -i SPLBAY_TAPE_CONFIG=" + Quoted(config);

  RunResult r = RunTape(restore, env);  // no file at all
  EXPECT_EQ(r.code, 4) << r.out;
  EXPECT_NE(
      r.out.find("splbay-tape: no volumes folder: name it on a line \"volumes = FOLDER\" in " +
                 config),
      std::string::npos)
      << r.out;
  r = RunTape("catalogue", env);
  EXPECT_EQ(r.code, 4) << r.out;
  EXPECT_NE(r.out.find("no volumes folder"), std::string::npos) << r.out;

  std::ofstream(config) << "# splbay-tape\n\n  volumes = " << volumes_ << "  \n";
  r = RunTape(restore, env);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Slurp(restore_ + "/a.txt"), "from tape");
  r = RunTape("catalogue --output " + Quoted(root_ + "/TAPELIST.LST"), env);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(Slurp(root_ + "/TAPELIST.LST").find("A.TXT"), std::string::npos);

  // A wrong file is named with its line, never taken for no file.
  const std::pair<std::string, std::string> wrong[] = {
      {"volumes = relative/tapes\n", "line 1: the volumes folder must be an absolute path"},
      {"# ok\nvolume = /srv/tapes\n", "line 2: unknown setting volume"},
      {"/srv/tapes\n", "line 1: not a setting"},
  };
  for (const auto& [text, said] : wrong) {
    std::ofstream(config, std::ios::trunc) << text;
    r = RunTape(restore, env);
    EXPECT_EQ(r.code, 4) << text << r.out;
    EXPECT_NE(r.out.find(config + " " + said), std::string::npos) << r.out;
  }
}

// The report the door script reads: what the caller saw, and the exit status last.
TEST_P(TapeRestore, ReportFileGetsTheOutputAndTheStatus) {
  Volume(volumes_ + "/1.tar", {{"a.txt", "x"}});
  const std::string report = root_ + "/report";
  RunResult r = RunTape(
      "--volumes " + Quoted(volumes_) + " RESTORE '\\B.TXT' " + Quoted(restore_ + "/") + " /V=1",
      "SPLBAY_TAPE_REPORT=" + Quoted(report));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(Slurp(report), r.out + "exit 2\n");
  r = RunTape(
      "--volumes " + Quoted(volumes_) + " RESTORE '\\A.TXT' " + Quoted(restore_ + "/") + " /V=1",
      "SPLBAY_TAPE_REPORT=" + Quoted(report));
  EXPECT_EQ(r.code, 0);
  const std::string text = Slurp(report);
  EXPECT_EQ(text.substr(text.size() - 7), "exit 0\n");
  EXPECT_NE(text.find("Restored \\A.TXT"), std::string::npos) << text;
}

// A restore ended from outside while it writes: SIGTERM takes its scratch file with it; after
// SIGKILL only the scratch file is left, never a file under the member's name, and the next run
// removes it.
TEST_F(TapeProgram, RestoreEndedBySignalLeavesNoFileUnderARealName) {
  // 256 MB of zeros (sparse on disk while tar reads it) and a small member.
  ASSERT_EQ(std::system(("cd " + Quoted(root_) + " && truncate -s 256M big.bin && printf small >s" +
                         " && tar -cf - big.bin s | gzip -1 >" + Quoted(volumes_ + "/2.tar.gz") +
                         " && rm -f big.bin s")
                            .c_str()),
            0);
  for (int sig : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      std::string folder = restore_ + "/";
      std::string volumes = volumes_;
      execl(TAPE_PROGRAM, TAPE_PROGRAM, "--volumes", volumes.c_str(), "RESTORE", "\\BIG.BIN",
            folder.c_str(), "/V=2", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until the scratch file holds some of the member.
    std::string scratch;
    for (int i = 0; i < 1000 && scratch.empty(); ++i) {
      for (const auto& e : fs::directory_iterator(restore_))
        if (e.path().filename().string().rfind(".splbay-tape-", 0) == 0 &&
            fs::file_size(e.path()) > 0)
          scratch = e.path().filename().string();
      if (scratch.empty()) usleep(10000);
    }
    ASSERT_FALSE(scratch.empty()) << "no scratch file appeared";
    kill(pid, sig);
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(restore_))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left,
              sig == SIGKILL ? std::vector<std::string>{scratch} : std::vector<std::string>{});
    // The next run (of another member) clears what the killed one left.
    RunResult r = Restore("\\S", "2");
    EXPECT_EQ(r.code, 0) << r.out;
    left.clear();
    for (const auto& e : fs::directory_iterator(restore_))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"s"});
    fs::remove(restore_ + "/s");
  }
}

}  // namespace

// A volume renamed aside is out of the library: the catalogue names it as passed over and a
// restore does not find it; the same number with an archive ending is a volume in any case.
TEST_F(TapeProgram, OnlyArchiveEndingsAreVolumes) {
  WriteVolume(volumes_ + "/1.TAR.GZ", {{"ONE.TXT", "1"}});
  WriteVolume(volumes_ + "/2.zip.off", {{"TWO.TXT", "2"}}, true);
  WriteVolume(volumes_ + "/3.tar.bak", {{"THREE.TXT", "3"}});
  WriteVolume(volumes_ + "/4.tar~", {{"FOUR.TXT", "4"}});
  WriteVolume(volumes_ + "/5", {{"FIVE.TXT", "5"}});
  WriteVolume(volumes_ + "/6.iso", {{"SIX.TXT", "6"}});  // the name decides, not the content
  RunResult r = Tape("catalogue --output " + Quoted(root_ + "/TAPELIST.LST"));
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string catalogue = Slurp(root_ + "/TAPELIST.LST");
  EXPECT_NE(catalogue.find("************Volume #1\r\n"), std::string::npos) << catalogue;
  EXPECT_NE(catalogue.find("************Volume #6\r\n"), std::string::npos) << catalogue;
  for (const char* gone : {"Volume #2", "Volume #3", "Volume #4", "Volume #5"})
    EXPECT_EQ(catalogue.find(gone), std::string::npos) << gone << ":\n" << catalogue;
  for (const char* name : {"2.zip.off", "3.tar.bak", "4.tar~", "5"})
    EXPECT_NE(r.out.find(std::string("splbay-tape: ") + name + " is not a volume"),
              std::string::npos)
        << name << ":\n"
        << r.out;
  r = Restore("\\TWO.TXT", "2");
  EXPECT_NE(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("volume #2 is not in the library"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(restore_ + "/TWO.TXT"));
  r = Restore("\\ONE.TXT", "1");
  EXPECT_EQ(r.code, 0) << r.out;
}

// splbay-tape(1) lists the endings the tool takes, every one of them and no other.
TEST(VolumeEndings, TheManPageListsTheTablesEndings) {
  const std::string page = Slurp(std::string(SPLBAY_SOURCE_DIR) + "/man/splbay-tape.1");
  const size_t from = page.find("VOLUME ENDINGS");
  ASSERT_NE(from, std::string::npos);
  const size_t to = page.find("Any other file", from);
  ASSERT_NE(to, std::string::npos);
  std::vector<std::string> listed;
  for (size_t at = page.find(".BR", from); at < to; at = page.find(".BR", at + 1)) {
    const std::string line = page.substr(at, page.find('\n', at) - at);
    for (size_t dot = line.find(" ."); dot != std::string::npos; dot = line.find(" .", dot + 1)) {
      size_t end = line.find_first_of(" ,\"", dot + 1);
      std::string ending = line.substr(dot + 1, end == std::string::npos ? end : end - dot - 1);
      if (ending.size() > 1) listed.push_back(ending);  // not the sentence's full stop
    }
  }
  std::vector<std::string> table;
  for (std::string_view e : splbay::tape::VolumeEndings()) table.emplace_back(e);
  EXPECT_EQ(listed, table);
}
