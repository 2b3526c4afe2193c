// The chain a Linux board runs for a restore, end to end: the BBS starts the door script
// splbay-door with a caller on a serial pty or a socket and a clean environment; the caller asks
// for a file or a volume; the door ends with 255; the script runs RESTORE.BAT with splbay-tape
// as TAPE. Each case checks what the BBS gets back (the exit status), the lock, and the bytes in
// the restore folder against the archive's.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/bbs_launcher.h"
#include "tests/e2e/door_harness.h"
#include "tests/e2e/shell_files.h"

namespace splbay::e2e {
namespace {

namespace fs = std::filesystem;

std::string BuildDir() {
  return fs::path(DoorBinary()).parent_path().string();
}

// Bytes of every value, `size` of them.
std::string Bytes(size_t size, int seed) {
  std::string b(size, '\0');
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 7 + seed) & 0xff);
  return b;
}

// Regular files below `dir`, by their name below it.
std::map<std::string, std::string> FilesBelow(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      files[e.path().string().substr(dir.size() + 1)] = Slurp(e.path().string());
  return files;
}

// A configuration in shell form (LF line ends) with batch lines that leave the lock alone: the
// script gives it back.
DoorConfig ShellConfig(const std::string& mode, const std::string& redirect) {
  DoorConfig c;
  c.restore_mode = mode;
  c.redirect = redirect;
  c.highest_volume = "20";
  c.locked_volumes = "19";
  c.batch_lines = {"echo 'batch started'", ": two", "(the restore command)", ": four",
                   "echo 'batch done'",    ": end"};
  return c;
}

std::string LfText(const DoorConfig& c) {
  std::string text = c.Text();
  std::string out;
  for (char ch : text)
    if (ch != '\r') out += ch;
  return out;
}

testing::AssertionResult ToMenu(Terminal& caller) {
  if (auto r = caller.ReadUntil(" to Continue "); !r) return r;
  caller.Type("\r");
  return caller.ReadUntil("> Menu Command? ");
}

// From the menu: R, the file name or volume number, Y.
testing::AssertionResult AskForRestore(Terminal& caller, const std::string& answer) {
  if (auto r = ToMenu(caller); !r) return r;
  caller.Type("R");
  if (auto r = caller.ReadUntil(" to Quit ) > "); !r) return r;
  caller.Type(answer + "\r");
  if (auto r = caller.ReadUntil("(Y/N) >"); !r) return r;
  caller.Type("Y");
  return testing::AssertionSuccess();
}

class DoorScript : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string tmpl = base + "/door_script_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    volumes_ = root_ + "/volumes";
    fs::create_directories(volumes_);
    config_ = root_ + "/tape.conf";
    Spit(config_, "# the tape library\nvolumes = " + volumes_ + "\n");
  }
  void TearDown() override {
    if (!mounted_.empty()) Sh("umount " + Quoted(mounted_));
    if (!HasFailure()) fs::remove_all(root_);
  }

  // Volume `number` as GNU tar makes it of a folder's content (tar -C dir -czf N.tar.gz .): the
  // files' bytes by name.
  void MakeVolume(int number, const std::map<std::string, std::string>& files) {
    const std::string src = root_ + "/src/" + std::to_string(number);
    for (const auto& [name, bytes] : files) Spit(src + "/" + name, bytes);
    ASSERT_EQ(Sh("tar -C " + Quoted(src) + " -czf " +
                 Quoted(volumes_ + "/" + std::to_string(number) + ".tar.gz") + " ."),
              0);
    volume_files_[number] = files;
  }
  std::string Catalogue() {
    const std::string out = root_ + "/catalogue";
    EXPECT_EQ(Sh(Quoted(BuildDir() + "/splbay-tape") + " catalogue --output " + Quoted(out) + " " +
                 Quoted(volumes_) + " 2>/dev/null"),
              0);
    return Slurp(out);
  }
  // A DOOR.SYS caller on COM1 (a pty) and the door script as the program the BBS starts.
  SessionSetup Setup(const std::string& config_text) {
    SessionSetup setup = DoorSysSetup();
    setup.files["SPLBAY.DOR"] = config_text;
    setup.files["TAPELIST.LST"] = Catalogue();
    setup.program = BuildDir() + "/splbay-door";
    setup.env = {"SPLBAY_TAPE_CONFIG=" + config_};
    return setup;
  }
  static std::string RestoreDir(DoorSession& s) { return s.dir().root() + "/drive_c/RESTORE"; }

  std::string root_, volumes_, config_, mounted_;
  std::map<int, std::map<std::string, std::string>> volume_files_;
};

TEST_F(DoorScript, FileComesBackByteForByteAndTheCallerSeesTheTapeOutput) {
  MakeVolume(1, {{"util/list.com", Bytes(70000, 1)}, {"readme.txt", "read me\n"}});
  DoorSession s(Setup(LfText(ShellConfig("F", "Y"))));
  ASSERT_TRUE(AskForRestore(s.caller(), "LIST.COM"));
  ExitResult end = s.WaitExit(30);
  EXPECT_EQ(end.code, 0) << s.Stderr();
  EXPECT_EQ(FilesBelow(RestoreDir(s)),
            (std::map<std::string, std::string>{{"list.com", Bytes(70000, 1)}}));
  EXPECT_FALSE(s.dir().Exists("LOCKED")) << "the batch left the lock; the script gives it back";
  // Line 7 Y on a serial line: the tape output goes to the caller's device.
  EXPECT_NE(s.caller().All().find("Restored \\UTIL\\LIST.COM from volume #1 as list.com"),
            std::string::npos)
      << Escaped(s.caller().All());
  EXPECT_NE(s.dir().Read("RESTORE.BAT").find(" 2>&1\n"), std::string::npos);
}

TEST_F(DoorScript, WholeVolumeOfTarDotComesBackWhole) {
  MakeVolume(4, {{"a/one.txt", "one\n"}, {"a/b/two words.bin", Bytes(90000, 2)}, {"top", "t"}});
  DoorSession s(Setup(LfText(ShellConfig("V", "N"))));
  ASSERT_TRUE(AskForRestore(s.caller(), "4"));
  ExitResult end = s.WaitExit(30);
  EXPECT_EQ(end.code, 0) << s.Stderr();
  EXPECT_EQ(FilesBelow(RestoreDir(s)), volume_files_[4]);
  EXPECT_FALSE(s.dir().Exists("LOCKED"));
  EXPECT_EQ(s.Stderr().find("refused"), std::string::npos) << s.Stderr();
}

// The restore folder fills up. On a tmpfs (a real full disk; needs root) and under a file size
// limit (the same short writes and failures without mounting anything), so that CI sees it
// either way. On the tmpfs, 30 files of 4,097 bytes: their sizes pass the door's free-space
// check (122,910 of 204,800 bytes), their pages do not fit. Under the limit of 60,000 bytes a
// file, two of 70,000 among small ones.
struct FullCase {
  const char* name;
  bool tmpfs;
};

class DoorScriptFullDisk : public DoorScript, public ::testing::WithParamInterface<FullCase> {};

TEST_P(DoorScriptFullDisk, NothingDamagedIsLeftAndTheBbsIsTold) {
  std::map<std::string, std::string> files;
  for (int i = 0; i < (GetParam().tmpfs ? 30 : 6); ++i) {
    size_t size = GetParam().tmpfs ? 4097 : i % 3 == 1 ? 70000 : 1000;
    files["f" + std::to_string(i / 10) + "/file" + std::to_string(i) + ".bin"] = Bytes(size, i);
  }
  MakeVolume(3, files);
  SessionSetup setup = Setup(LfText(ShellConfig("V", "Y")));
  if (!GetParam().tmpfs) {
    // The limit holds for the door and its script too; what they write themselves is small.
    setup.program = "/bin/sh";
    setup.args = {"-c", "trap '' XFSZ; exec prlimit --fsize=60000 \"$0\" \"$@\"",
                  BuildDir() + "/splbay-door", "SPLBAY.DOR"};
  }
  DoorSession s(setup);
  if (GetParam().tmpfs) {
    mounted_ = RestoreDir(s);
    if (geteuid() != 0 ||
        Sh("mount -t tmpfs -o size=200k splbay-test " + Quoted(mounted_) + " 2>/dev/null") != 0) {
      mounted_.clear();
      GTEST_SKIP() << "mounting a 200 KB tmpfs needs root and mount permission (not given "
                      "here); the file size limit case covers the same failure";
    }
  }
  ASSERT_TRUE(AskForRestore(s.caller(), "3"));
  ExitResult end = s.WaitExit(30);
  EXPECT_EQ(end.code, 3) << s.Stderr();
  EXPECT_FALSE(s.dir().Exists("LOCKED"));
  // Whatever is there is whole; what is not whole is not there.
  std::map<std::string, std::string> restored = FilesBelow(RestoreDir(s));
  EXPECT_LT(restored.size(), files.size());
  for (const auto& [name, bytes] : restored) EXPECT_EQ(bytes, files[name]) << name;
  EXPECT_NE(s.Stderr().find("splbay-door: the restore was not done"), std::string::npos)
      << s.Stderr();
  EXPECT_NE(s.Stderr().find("splbay-tape: volume #3 is not whole"), std::string::npos)
      << s.Stderr();
  EXPECT_NE(s.caller().All().find("  not restored f"), std::string::npos)
      << Escaped(s.caller().All());
}

INSTANTIATE_TEST_SUITE_P(Restore, DoorScriptFullDisk,
                         ::testing::Values(FullCase{"Tmpfs", true},
                                           FullCase{"FileSizeLimit", false}),
                         [](const ::testing::TestParamInfo<FullCase>& info) {
                           return info.param.name;
                         });

// A BBS node with a socket caller: DOOR32.SYS naming the inherited socket, or FD mode with the
// socket as the door's standard input and output; the door script as the program it starts.
struct SocketCall {
  std::unique_ptr<BbsNode> node;
  std::unique_ptr<Terminal> caller;
};

SocketCall StartSocketCall(bool fd_mode, const std::string& config_text,
                           const std::string& catalogue, const std::vector<std::string>& env) {
  SocketCall call;
  call.node = std::make_unique<BbsNode>();
  BbsNode& node = *call.node;
  node.program = BuildDir() + "/splbay-door";
  node.env = env;
  call.caller = ConnectRaw(node.port());
  if (!call.caller) return call;
  int handle = node.Accept();
  if (handle < 0) return call;
  node.dir().Write("SPLBAY.DOR", config_text);
  node.dir().Write("TAPELIST.LST", catalogue);
  if (fd_mode) {
    std::vector<std::string> door_sys = StandardDoorSys();
    door_sys[0] = "COM0:";
    node.dir().Write("DOOR.SYS", JoinLines(door_sys));
    node.StartDoorOnStdio({"SPLBAY.DOR", "FD"}, handle);
  } else {
    node.dir().Write("DOOR32.SYS", Door32Sys(2, handle, 1));
    node.StartDoor({"SPLBAY.DOR"}, handle);
  }
  return call;
}

// Scratch files a restore left in a folder.
std::vector<std::string> ScratchFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".splbay-tape-", 0) == 0)
      found.push_back(e.path().filename().string());
  return found;
}

// Line 7 Y with a socket caller: what the batch says (its own lines, the tape's output) and what
// the script says reach the caller, with CR LF line ends and 0xFF doubled for Telnet, also when
// the restore fails; the BBS's log still gets the script's reasons.
TEST_F(DoorScript, SocketCallersHearTheBatchAndTheScriptInCrLf) {
  MakeVolume(2, {{"games/chess.exe", Bytes(30000, 3)}, {"gone.txt", "gone\n"}});
  const std::string catalogue = Catalogue();
  DoorConfig config = ShellConfig("F", "Y");
  config.batch_lines[1] = "printf 'byte \\377 end\\n'";
  for (bool fd_mode : {false, true}) {
    for (bool fails : {false, true}) {
      SCOPED_TRACE(std::string(fd_mode ? "FD mode on a socket" : "DOOR32.SYS socket") +
                   (fails ? ", volume missing" : ""));
      config.drop_file = fd_mode ? "DOOR.SYS" : "DOOR32.SYS";
      const std::string library = root_ + (fails ? "/empty library" : "/volumes");
      fs::create_directories(library);
      Spit(root_ + "/this.conf", "volumes = " + library + "\n");
      SocketCall call = StartSocketCall(fd_mode, LfText(config), catalogue,
                                        {"SPLBAY_TAPE_CONFIG=" + root_ + "/this.conf"});
      ASSERT_NE(call.caller, nullptr);
      ASSERT_TRUE(AskForRestore(*call.caller, fails ? "GONE.TXT" : "CHESS.EXE"));
      ExitResult end = call.node->WaitExit(30);
      EXPECT_EQ(end.code, fails ? 3 : 0) << call.node->Stderr();
      EXPECT_FALSE(call.node->dir().Exists("LOCKED"));
      call.caller->Settle(0.2, 3);
      const std::string heard = call.caller->All();
      std::vector<std::string> said = {"batch started\r\n", "byte \xff\xff end\r\n",
                                       "batch done\r\n"};
      if (fails) {
        said.push_back("splbay-tape: volume #2 is not in the library");
        said.push_back("splbay-door: the restore was not done (splbay-tape: 2):\r\n");
        EXPECT_NE(call.node->Stderr().find("splbay-door: the restore was not done"),
                  std::string::npos)
            << call.node->Stderr();
      } else {
        said.push_back("Restored \\GAMES\\CHESS.EXE from volume #2 as chess.exe: 30,000 bytes\r\n");
        EXPECT_EQ(FilesBelow(call.node->dir().root() + "/drive_c/RESTORE"),
                  (std::map<std::string, std::string>{{"chess.exe", Bytes(30000, 3)}}));
      }
      for (const std::string& text : said)
        EXPECT_NE(heard.find(text), std::string::npos) << Escaped(text) << "\n" << Escaped(heard);
      // After the confirmation the door has nothing more to say: every line end is the batch's
      // or the script's, and each is CR LF.
      const size_t after = heard.find("(Y/N) >");
      ASSERT_NE(after, std::string::npos);
      for (size_t i = after; i < heard.size(); ++i)
        EXPECT_FALSE(heard[i] == '\n' && heard[i - 1] != '\r') << "bare LF at " << i << "\n"
                                                               << Escaped(heard.substr(after));
    }
  }
}

// The caller hangs up as soon as the batch starts talking, and a host that runs doors on a
// terminal also sends SIGHUP to the whole process group: the restore goes on to its end, the file
// is whole under its name, no scratch file is left and the lock is given back.
TEST_F(DoorScript, HangUpDuringTheRestoreLeavesTheWholeFileOrNothing) {
  const size_t size = 96u << 20;
  const std::string big = Bytes(size, 5);
  const std::string src = root_ + "/src/big";
  Spit(src + "/big.bin", big);
  ASSERT_EQ(Sh("tar -C " + Quoted(src) + " -cf " + Quoted(volumes_ + "/8.tar") + " big.bin"), 0);
  const std::string catalogue = Catalogue();
  for (bool sighup : {false, true}) {
    SCOPED_TRACE(sighup ? "hang-up and SIGHUP to the process group" : "hang-up");
    SocketCall call = StartSocketCall(true, LfText(ShellConfig("F", "Y")), catalogue,
                                      {"SPLBAY_TAPE_CONFIG=" + config_});
    ASSERT_NE(call.caller, nullptr);
    ASSERT_TRUE(AskForRestore(*call.caller, "BIG.BIN"));
    ASSERT_TRUE(call.caller->ReadUntil("batch started", 20));
    call.caller->HangUp();
    if (sighup) kill(-call.node->door().pid(), SIGHUP);
    ExitResult end = call.node->WaitExit(60);
    EXPECT_TRUE(end.exited) << "signal " << end.signal << "\n" << call.node->Stderr();
    EXPECT_EQ(end.code, 0) << call.node->Stderr();
    const std::string restore = call.node->dir().root() + "/drive_c/RESTORE";
    EXPECT_EQ(ScratchFilesIn(restore), std::vector<std::string>{});
    EXPECT_EQ(fs::file_size(restore + "/big.bin"), size);
    EXPECT_TRUE(Slurp(restore + "/big.bin") == big) << "big.bin is not the member's bytes";
    EXPECT_FALSE(call.node->dir().Exists("LOCKED"));
  }
}

// Two members of one name (a volume appended to, or names that differ in case only): each
// catalogue name restores its own member under that name, whichever caller comes first.
TEST_F(DoorScript, EveryCatalogueNameRestoresItsOwnMember) {
  struct Case {
    const char* first;
    const char* second;
    const char* first_listed;
    const char* second_listed;
    const char* second_restored;
  };
  const Case cases[] = {{"dup.txt", "dup.txt", "DUP.TXT", "DUP~1.TXT", "DUP~1.TXT"},
                        {"a.txt", "A.TXT", "A.TXT", "A~1.TXT", "A~1.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " and " + c.second);
    fs::remove_all(volumes_);
    fs::create_directories(volumes_);
    const std::string src = root_ + "/src/dup";
    fs::remove_all(src);
    Spit(src + "/one/" + c.first, "the first member\n");
    Spit(src + "/two/" + c.second, "the uploader's member\n");
    ASSERT_EQ(Sh("tar -C " + Quoted(src + "/one") + " -cf " + Quoted(volumes_ + "/5.tar") + " " +
                 c.first + " && tar -C " + Quoted(src + "/two") + " -rf " +
                 Quoted(volumes_ + "/5.tar") + " " + c.second),
              0);
    const std::string catalogue = Catalogue();
    ASSERT_NE(catalogue.find(std::string(c.first_listed) + " "), std::string::npos) << catalogue;
    ASSERT_NE(catalogue.find(std::string(c.second_listed) + " "), std::string::npos) << catalogue;
    // The second name first, then the first: each comes back with its own bytes.
    const std::string shared = root_ + "/node " + c.first_listed;
    for (const char* asked : {c.second_listed, c.first_listed}) {
      SCOPED_TRACE(asked);
      SessionSetup setup = Setup(LfText(ShellConfig("F", "N")));
      setup.shared_dir = shared;
      fs::create_directories(shared);
      setup.env.push_back("SPLBAY_DRIVE_C=" + shared + "/drive_c");
      fs::create_directories(shared + "/drive_c/RESTORE");
      DoorSession s(setup);
      ASSERT_TRUE(AskForRestore(s.caller(), asked));
      ExitResult end = s.WaitExit(30);
      EXPECT_EQ(end.code, 0) << s.Stderr();
    }
    EXPECT_EQ(FilesBelow(shared + "/drive_c/RESTORE"),
              (std::map<std::string, std::string>{{c.first, "the first member\n"},
                                                  {c.second_restored, "the uploader's member\n"}}));
  }
}

// Hard links: cpio (newc) gives the data to the last link, tar to the first. The catalogue lists
// a name only where its data is, and what it lists restores with its data; a whole volume of
// tar with a hard link comes back whole.
TEST_F(DoorScript, HardLinkedMembersRestoreTheirData) {
  const std::string src = root_ + "/src/links";
  Spit(src + "/a.txt", "linked data\n");
  ASSERT_EQ(Sh("cd " + Quoted(src) + " && ln a.txt b.txt && printf '%s\\n' a.txt b.txt | cpio " +
               "--quiet -o -H newc >" + Quoted(volumes_ + "/3.cpio") + " && tar -cf " +
               Quoted(volumes_ + "/4.tar") + " a.txt b.txt"),
            0);
  const std::string catalogue = Catalogue();
  EXPECT_EQ(catalogue.find("           0  "), std::string::npos) << "no empty name\n" << catalogue;
  EXPECT_NE(catalogue.find("B.TXT                   12  "), std::string::npos) << catalogue;
  {
    SCOPED_TRACE("cpio, one file");
    DoorSession s(Setup(LfText(ShellConfig("F", "N"))));
    ASSERT_TRUE(AskForRestore(s.caller(), "B.TXT"));
    ExitResult end = s.WaitExit(30);
    EXPECT_EQ(end.code, 0) << s.Stderr();
    EXPECT_EQ(FilesBelow(RestoreDir(s)),
              (std::map<std::string, std::string>{{"b.txt", "linked data\n"}}));
  }
  for (const char* volume : {"3", "4"}) {
    SCOPED_TRACE(std::string("whole volume ") + volume);
    DoorSession s(Setup(LfText(ShellConfig("V", "N"))));
    ASSERT_TRUE(AskForRestore(s.caller(), volume));
    ExitResult end = s.WaitExit(30);
    EXPECT_EQ(end.code, 0) << s.Stderr();
    EXPECT_EQ(FilesBelow(RestoreDir(s)),
              (std::map<std::string, std::string>{{"a.txt", "linked data\n"},
                                                  {"b.txt", "linked data\n"}}));
  }
}

// A zip member that claims 10 bytes and inflates to 64 MB: the door's checks pass on its 10 bytes,
// and the restore never writes more than that. Run under a file size limit of 1 MB, which a
// restore bounded by the claimed size never meets.
TEST_F(DoorScript, MemberIsNeverWrittenPastItsCatalogueSize) {
  const std::string zip = volumes_ + "/6.zip";
  ASSERT_EQ(Sh("python3 -c " +
               Quoted("import sys, struct, zipfile\n"
                      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                      "    z.writestr('BOMB.TXT', b'\\0' * (64 << 20))\n"
                      "d = bytearray(open(sys.argv[1], 'rb').read())\n"
                      "struct.pack_into('<I', d, d.find(b'PK\\x03\\x04') + 22, 10)\n"
                      "struct.pack_into('<I', d, d.find(b'PK\\x01\\x02') + 24, 10)\n"
                      "open(sys.argv[1], 'wb').write(d)\n") +
               " " + Quoted(zip)),
            0);
  SessionSetup setup = Setup(LfText(ShellConfig("F", "Y")));
  ASSERT_NE(setup.files["TAPELIST.LST"].find("BOMB.TXT                10  "), std::string::npos)
      << setup.files["TAPELIST.LST"];
  setup.program = "/bin/sh";
  setup.args = {"-c", "trap '' XFSZ; exec prlimit --fsize=1000000 \"$0\" \"$@\"",
                BuildDir() + "/splbay-door", "SPLBAY.DOR"};
  DoorSession s(setup);
  ASSERT_TRUE(AskForRestore(s.caller(), "BOMB.TXT"));
  ExitResult end = s.WaitExit(30);
  EXPECT_EQ(end.code, 3) << s.Stderr();
  EXPECT_EQ(FilesBelow(RestoreDir(s)), (std::map<std::string, std::string>{}));
  const std::string said =
      "splbay-tape: refused \\BOMB.TXT: its data runs past the 10 bytes its header gives";
  EXPECT_NE(s.Stderr().find(said), std::string::npos) << s.Stderr();
  EXPECT_NE(s.caller().All().find(said), std::string::npos) << Escaped(s.caller().All());
  EXPECT_FALSE(s.dir().Exists("LOCKED"));
}

// The DOS sample's line ends (CR LF) make a DOS RESTORE.BAT: the script never hands it to sh,
// says why and how to mend it, and gives the lock back so the next caller is not turned away.
TEST_F(DoorScript, DosConfigurationIsRefusedAndTheLockGivenBack) {
  MakeVolume(1, {{"readme.txt", "read me\n"}});
  DoorConfig config = ShellConfig("F", "N");
  config.batch_lines = {"@ECHO OFF", "REM", "(restore)", "DEL LOCKED", "EXIT", "REM end"};
  DoorSession s(Setup(config.Text()));
  ASSERT_TRUE(AskForRestore(s.caller(), "README.TXT"));
  ExitResult end = s.WaitExit(30);
  EXPECT_EQ(end.code, 3) << s.Stderr();
  EXPECT_FALSE(s.dir().Exists("LOCKED"));
  EXPECT_EQ(FilesBelow(RestoreDir(s)), (std::map<std::string, std::string>{}));
  const std::string err = s.Stderr();
  EXPECT_NE(err.find("RESTORE.BAT in " + s.door_dir() + " is a DOS batch file"), std::string::npos)
      << err;
  EXPECT_NE(err.find("the configuration SPLBAY.DOR ends its lines in CR LF"), std::string::npos)
      << err;
  EXPECT_NE(err.find("sed -i 's/\\r$//' SPLBAY.DOR"), std::string::npos) << err;
  EXPECT_EQ(err.find("not found"), std::string::npos) << "never run by sh\n" << err;
}

// A BBS that starts doors with a clean environment and no volumes folder named anywhere.
TEST_F(DoorScript, NoVolumesFolderConfiguredFailsTheRestoreAndSaysSo) {
  MakeVolume(1, {{"readme.txt", "read me\n"}});
  SessionSetup setup = Setup(LfText(ShellConfig("F", "Y")));
  setup.env = {"SPLBAY_TAPE_CONFIG=" + root_ + "/no such file.conf"};
  DoorSession s(setup);
  ASSERT_TRUE(AskForRestore(s.caller(), "README.TXT"));
  ExitResult end = s.WaitExit(30);
  EXPECT_EQ(end.code, 3) << s.Stderr();
  EXPECT_FALSE(s.dir().Exists("LOCKED"));
  EXPECT_EQ(FilesBelow(RestoreDir(s)), (std::map<std::string, std::string>{}));
  const std::string said = "splbay-tape: no volumes folder: name it on a line";
  EXPECT_NE(s.Stderr().find(said), std::string::npos) << s.Stderr();
  EXPECT_NE(s.caller().All().find(said), std::string::npos) << Escaped(s.caller().All());
}

// A doors folder of links, or a copy of the script: it finds the programs beside its real self,
// else on the PATH.
TEST_F(DoorScript, LinkedAndCopiedScriptsFindTheirPrograms) {
  MakeVolume(1, {{"readme.txt", "read me\n"}});
  const std::string doors = root_ + "/doors";
  fs::create_directories(doors);
  fs::create_symlink(BuildDir() + "/splbay-door", doors + "/tape-door");
  fs::copy_file(BuildDir() + "/splbay-door", doors + "/copied-door");
  // The BBS's PATH holds the system's programs but no splbay, whatever this machine has
  // installed: a folder of the test's own with a link to each of them, splbay's left out.
  const std::string tools = root_ + "/tools";
  fs::create_directories(tools);
  for (const char* dir : {"/usr/bin", "/bin"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("splbay", 0) == 0 || fs::exists(fs::symlink_status(tools + "/" + name)))
        continue;
      fs::create_symlink(entry.path(), tools + "/" + name);
    }
  }
  ASSERT_FALSE(fs::exists(fs::symlink_status(tools + "/splbay")));
  struct Case {
    const char* program;
    std::string path;  // the BBS's PATH
    int code;
  };
  const Case cases[] = {
      {"tape-door", tools, 0},
      {"copied-door", BuildDir() + ":" + tools, 0},
      {"copied-door", tools, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " with PATH=" + c.path);
    SessionSetup setup = Setup(LfText(ShellConfig("F", "N")));
    setup.program = doors + "/" + c.program;
    setup.env.push_back("PATH=" + c.path);
    DoorSession s(setup);
    if (c.code == 0) {
      ASSERT_TRUE(AskForRestore(s.caller(), "README.TXT"));
    }
    ExitResult end = s.WaitExit(30);
    EXPECT_EQ(end.code, c.code) << s.Stderr();
    EXPECT_FALSE(s.dir().Exists("LOCKED"));
    if (c.code == 0) {
      EXPECT_EQ(FilesBelow(RestoreDir(s)),
                (std::map<std::string, std::string>{{"readme.txt", "read me\n"}}));
    } else {
      EXPECT_NE(s.Stderr().find("splbay-door: splbay is neither beside " + doors +
                                "/copied-door nor on the PATH"),
                std::string::npos)
          << s.Stderr();
    }
  }
}

// A configuration the door cannot start with ends with the fatal code, not a normal one.
TEST_F(DoorScript, FatalConfigurationErrorHasItsOwnExitCode) {
  MakeVolume(1, {{"readme.txt", "read me\n"}});
  std::string text = LfText(ShellConfig("F", "N"));
  text = text.substr(0, text.find("20\n"));  // ends after line 10
  DoorSession s(Setup(text));
  ExitResult end = s.WaitExit(30);
  EXPECT_EQ(end.code, 2) << s.Stderr();
  EXPECT_NE(s.Stderr().find("splbay: error 62 (Input Past End)"), std::string::npos) << s.Stderr();
  EXPECT_NE(s.dir().Read("SPLBAY.ERR").find("ERROR #  62 "), std::string::npos);
  EXPECT_FALSE(s.dir().Exists("LOCKED"));
  EXPECT_EQ(FilesBelow(RestoreDir(s)), (std::map<std::string, std::string>{}));
}

// Line 10 without its trailing slash: the caller gets the notice, the BBS's log and SPLBAY.ERR
// get the full path the door looked for.
TEST_F(DoorScript, MissingCatalogueNamesThePathItLookedFor) {
  MakeVolume(1, {{"readme.txt", "read me\n"}});
  DoorConfig config = ShellConfig("F", "N");
  config.data_dir = "tapes";
  SessionSetup setup = Setup(LfText(config));
  setup.files["tapes/TAPELIST.LST"] = setup.files["TAPELIST.LST"];
  setup.files.erase("TAPELIST.LST");
  DoorSession s(setup);
  ASSERT_TRUE(s.caller().ReadUntil("Tell SysOp"));
  ExitResult end = s.WaitExit(30);
  EXPECT_EQ(end.code, 254) << s.Stderr();
  const std::string looked_for = s.door_dir() + "/tapesTAPELIST.LST";
  EXPECT_NE(s.Stderr().find("splbay: error 53 (File not found) at location 102: " + looked_for +
                            ": the catalogue is missing"),
            std::string::npos)
      << s.Stderr();
  EXPECT_NE(s.dir().Read("SPLBAY.ERR").find(" in Line 102  ON "), std::string::npos);
  EXPECT_NE(s.dir().Read("SPLBAY.ERR").find(": " + looked_for), std::string::npos);
  EXPECT_FALSE(s.dir().Exists("LOCKED"));
  EXPECT_EQ(FilesBelow(RestoreDir(s)), (std::map<std::string, std::string>{}));
}

}  // namespace
}  // namespace splbay::e2e

namespace splbay::e2e {
namespace {

// The network recipe as shipped (share/doc/splbay/examples/door.sh), started the way xinetd
// starts it: the connection on standard input and output. A confirmed request is carried out
// (the door script runs RESTORE.BAT and gives the lock back), and the fixed guest drop file is
// the same after the caller as before, so the next caller starts with its minutes.
TEST_F(DoorScript, TheShippedNetworkScriptRestoresAndKeepsTheGuestFileFixed) {
  MakeVolume(1, {{"util/list.com", Bytes(20000, 5)}});
  BbsNode node;
  const std::string node_dir = node.dir().dir();
  std::string script = Slurp(std::string(SPLBAY_SOURCE_DIR) + "/sample/hosting/door.sh");
  const std::string shipped_node = "node=/srv/bbs/node1\n";
  ASSERT_NE(script.find(shipped_node), std::string::npos) << script;
  script.replace(script.find(shipped_node), shipped_node.size(), "node=" + Quoted(node_dir) + "\n");
  // The programs as installed on the PATH: here the build's.
  script.insert(script.find('\n') + 1, "PATH=" + Quoted(BuildDir()) + ":$PATH\n");
  Spit(root_ + "/door.sh", script);
  node.program = "/bin/sh";
  node.env = {"SPLBAY_TAPE_CONFIG=" + config_, "TMPDIR=" + root_};
  std::vector<std::string> guest = StandardDoorSys();
  guest[0] = "COM0:";
  const std::string guest_file = JoinLines(guest);
  node.dir().Write("GUEST.SYS", guest_file);
  node.dir().Write("SPLBAY.DOR", LfText(ShellConfig("F", "N")));
  node.dir().Write("TAPELIST.LST", Catalogue());
  auto caller = ConnectRaw(node.port());
  ASSERT_NE(caller, nullptr);
  int handle = node.Accept();
  ASSERT_GE(handle, 0);
  node.StartDoorOnStdio({root_ + "/door.sh"}, handle);
  ASSERT_TRUE(AskForRestore(*caller, "LIST.COM"));
  ExitResult end = node.WaitExit(30);
  EXPECT_EQ(end.code, 0) << node.Stderr();
  // Compared whole, not printed: the bytes would fill the log.
  const auto restored = FilesBelow(node.dir().root() + "/drive_c/RESTORE");
  EXPECT_TRUE(restored == (std::map<std::string, std::string>{{"list.com", Bytes(20000, 5)}}))
      << restored.size() << " files restored";
  EXPECT_FALSE(node.dir().Exists("LOCKED")) << "the request's lock stayed";
  EXPECT_EQ(node.dir().Read("GUEST.SYS"), guest_file);
  EXPECT_FALSE(node.dir().Exists("DOOR.SYS"));
  // The caller's copy went with the call.
  for (const auto& e : fs::directory_iterator(root_))
    EXPECT_NE(e.path().filename().string().rfind("tmp.", 0), 0u) << e.path();
}

}  // namespace
}  // namespace splbay::e2e
