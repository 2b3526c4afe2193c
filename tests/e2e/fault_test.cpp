// The door under faults, end to end: drop files behind links, in read-only folders and
// write-protected; copies left by a killed door; a catalogue without line ends; a hang-up after
// the caller confirmed a restore; many nodes racing for the tape drive; kill -9 during write-back.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// kSanitized is true when the build has AddressSanitizer, found through the GCC macro or Clang's
// __has_feature; the catalogue test then skips its peak-memory limit, since the sanitizer's shadow
// memory raises the door's resident size well past what the door itself uses.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Gives every entry's file name, dot files included, sorted, so a test can compare a folder
// against an exact vector and any extra copy left beside DOOR.SYS fails the check.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// rfind from position 0 can only match at the start, so this is a prefix test:
// ".DOOR.SYS.splbay-k1Ll3d" counts as a copy, ".DOOR.SYS.backup" does not.
bool IsCopyName(const std::string& name) {
  return name.rfind(".DOOR.SYS.splbay-", 0) == 0;
}

int CopiesIn(const std::string& dir) {
  std::vector<std::string> names = Names(dir);
  return static_cast<int>(std::count_if(names.begin(), names.end(), IsCopyName));
}

// Opened in binary so CR LF pairs come back as written; a file that cannot be opened yields an
// empty string rather than an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A DOOR.SYS session whose drop file is NODE1\DOOR.SYS, run in `shared` (prepared by the test).
SessionSetup NodeSetup(const ScratchDir& shared, const std::vector<std::string>& door_sys) {
  // The door finds its drop file as NODE1\DOOR.SYS under the shared folder; the session's own
  // DOOR.SYS is erased so the only drop file is the one the test places in `shared`.
  DoorConfig config;
  config.drop_file = "NODE1\\DOOR.SYS";
  SessionSetup setup = DoorSysSetup(door_sys, config);
  setup.files.erase("DOOR.SYS");
  setup.shared_dir = shared.dir();
  (void)door_sys;
  return setup;
}

// ASSERT_TRUE in a void helper returns only from this helper on failure, so the calling test goes
// on; the exit-code check is then skipped.
void QuitFromTheMenu(DoorSession& s, int want_code) {
  ASSERT_TRUE(ReachMainMenu(s));
  s.caller().Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, want_code);
}

TEST(DropFileFaults, LinkedDropFileIsWrittenBackThroughTheLink) {
  std::vector<std::string> door_sys = StandardDoorSys();
  ScratchDir shared;
  shared.Write("BBS/DOOR.SYS", JoinLines(door_sys));
  fs::create_directories(shared.Path("NODE1"));
  // The link target is relative to NODE1, so it resolves to BBS/DOOR.SYS; the write-back must land
  // in that file and leave the link itself in place.
  fs::create_symlink("../BBS/DOOR.SYS", shared.Path("NODE1/DOOR.SYS"));
  int start_minute = MinuteOfDay();
  DoorSession s(NodeSetup(shared, door_sys));
  QuitFromTheMenu(s, 254);
  EXPECT_TRUE(fs::is_symlink(shared.Path("NODE1/DOOR.SYS"))) << "the link stays a link";
  ExpectDoorSysWrittenBack(shared.Read("BBS/DOOR.SYS"), door_sys,
                           60 - MinutesBetween(start_minute, MinuteOfDay()), 60);
  // Only DOOR.SYS in BBS shows the door left no copy beside the link's target.
  EXPECT_EQ(Names(shared.Path("BBS")), std::vector<std::string>{"DOOR.SYS"});
  EXPECT_FALSE(shared.Exists("SPLBAY.ERR"));
}

TEST(DropFileFaults, ReadOnlyNodeFolderStillGetsTheWriteBack) {
  std::vector<std::string> door_sys = StandardDoorSys();
  ScratchDir shared;
  shared.Write("NODE1/DOOR.SYS", JoinLines(door_sys));
  // Mode 0555 takes write permission off the node folder, so nothing new can be created there; the
  // file itself stays writable.
  chmod(shared.Path("NODE1").c_str(), 0555);
  int start_minute = MinuteOfDay();
  DoorSession s(NodeSetup(shared, door_sys));
  QuitFromTheMenu(s, 254);
  // Write permission goes back before reading so the checks and the scratch folder's removal can
  // work.
  chmod(shared.Path("NODE1").c_str(), 0755);
  ExpectDoorSysWrittenBack(shared.Read("NODE1/DOOR.SYS"), door_sys,
                           60 - MinutesBetween(start_minute, MinuteOfDay()), 60);
  EXPECT_EQ(Names(shared.Path("NODE1")), std::vector<std::string>{"DOOR.SYS"});
  EXPECT_FALSE(shared.Exists("SPLBAY.ERR")) << shared.Read("SPLBAY.ERR");
}

TEST(DropFileFaults, WriteProtectedDropFileIsReportedAndLeftAlone) {
  std::vector<std::string> door_sys = StandardDoorSys();
  ScratchDir shared;
  const std::string original = JoinLines(door_sys);
  shared.Write("NODE1/DOOR.SYS", original);
  // Mode 0444 makes the drop file itself read-only; the test then expects the bytes and the mode
  // both unchanged after the session.
  chmod(shared.Path("NODE1/DOOR.SYS").c_str(), 0444);
  DoorSession s(NodeSetup(shared, door_sys));
  // The caller left (254), but the write-back failed: the BBS is told with the fatal code.
  QuitFromTheMenu(s, 2);
  EXPECT_EQ(shared.Read("NODE1/DOOR.SYS"), original);
  struct stat st {};
  ASSERT_EQ(stat(shared.Path("NODE1/DOOR.SYS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  // The write-back's run-time error: permission denied at the DOOR.SYS writer.
  std::string log = shared.Read("SPLBAY.ERR");
  // The pattern allows the run-time error's padding spaces around the error number and line
  // number.
  EXPECT_TRUE(std::regex_search(log, std::regex("ERROR #\\s*70\\s+in Line\\s*160\\s")))
      << Escaped(log);
  EXPECT_TRUE(s.console().WaitFor("Permission denied", 2)) << Escaped(s.console().All());
  EXPECT_EQ(Names(shared.Path("NODE1")), std::vector<std::string>{"DOOR.SYS"});
}

TEST(DropFileFaults, CopiesLeftByAKilledDoorAreRemovedAtStartUp) {
  std::vector<std::string> door_sys = StandardDoorSys();
  ScratchDir shared;
  shared.Write("NODE1/DOOR.SYS", JoinLines(door_sys));
  // Two names with the copy prefix stand for copies a killed door left; one with a different
  // suffix belongs to the sysop and must survive.
  shared.Write("NODE1/.DOOR.SYS.splbay-k1Ll3d", JoinLines(door_sys));  // holds the password
  shared.Write("NODE1/.DOOR.SYS.splbay-x9Y8z7", "");
  shared.Write("NODE1/.DOOR.SYS.backup", "the sysop's own");
  DoorSession s(NodeSetup(shared, door_sys));
  ASSERT_TRUE(ReachMainMenu(s));
  // Reaching the menu is enough: the clean-up happens at start-up, before the caller quits.
  EXPECT_EQ(Names(shared.Path("NODE1")),
            (std::vector<std::string>{".DOOR.SYS.backup", "DOOR.SYS"}));
  s.caller().Type("Q");
  EXPECT_EQ(s.WaitExit(10).code, 254);
}

// One volume holding README.TXT under \DOCS\; the search test and the restore tests all look for
// this file.
std::string LibraryCatalogue() {
  return "************Volume # 1\r\n************ 5,000\r\n"
         "README.TXT           1,234  03-14-93   12:00a    \\DOCS\\\r\n";
}

// The size comes from SPLBAY_BIG_CATALOGUE_MB in megabytes, shifted left 20 to bytes; with no
// variable it is 300 MiB.
TEST(TextFileFaults, CatalogueWithoutLineEndsIsSearchedInBoundedMemory) {
  // 300 MB without a line end (a damaged or wrong file) before a real volume: the search reads
  // through it with the door's memory flat, and still finds the file behind it.
  const size_t kBytes = std::getenv("SPLBAY_BIG_CATALOGUE_MB")
                            ? std::strtoul(std::getenv("SPLBAY_BIG_CATALOGUE_MB"), nullptr, 10)
                                  << 20
                            : size_t{300} << 20;
  SessionSetup setup;
  // No caller line and a piped console with /LOCAL: the test drives the whole session from the
  // console.
  setup.caller_line = false;
  setup.console = SessionSetup::Console::kPipe;
  setup.args = {"/LOCAL"};
  setup.files["SPLBAY.CFG"] = DoorConfig{}.Text();
  setup.files["MainG"] = MainScreenFile();
  ScratchDir shared;
  {
    std::ofstream out(shared.Path("TAPELIST.LST"), std::ios::binary);
    std::string chunk(1 << 20, 'A');
    // Writes whole 1 MiB chunks, so the filler is kBytes rounded up to a whole MiB, then one line
    // end and the real catalogue.
    for (size_t done = 0; done < kBytes; done += chunk.size()) out << chunk;
    out << "\r\n" << LibraryCatalogue();
  }
  setup.shared_dir = shared.dir();
  DoorSession s(setup);
  Terminal& console = s.console();
  ASSERT_TRUE(console.ReadUntil("to Continue "));
  console.Type("\n");
  ASSERT_TRUE(console.ReadUntil("Menu Command? "));
  auto started = std::chrono::steady_clock::now();
  console.Type("L");
  ASSERT_TRUE(console.ReadUntil("to Quit) "));
  console.Type("README\r");
  std::string found;
  // The search may take up to 60 s to reach the Restore prompt; the separate 20 s limit below is
  // the timing being measured.
  ASSERT_TRUE(console.ReadUntil("Restore) ", 60, &found));
  EXPECT_NE(found.find("README.TXT"), std::string::npos) << Escaped(found);
  EXPECT_NE(found.find(" VOLUME# "), std::string::npos) << Escaped(found);
  double search_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  console.Type("\r");
  ASSERT_TRUE(console.ReadUntil("Menu Command? "));
  console.Type("Q");
  ExitResult end = s.WaitExit(10);
  EXPECT_EQ(end.code, 254);
  // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes; the CPU figure adds
  // user and system time.
  double peak_mb = end.usage.ru_maxrss / 1024.0;
  double cpu_s = end.usage.ru_utime.tv_sec + end.usage.ru_utime.tv_usec / 1e6 +
                 end.usage.ru_stime.tv_sec + end.usage.ru_stime.tv_usec / 1e6;
  std::printf("catalogue %zu MB: search %.2f s, door CPU %.2f s, door peak RSS %.1f MB\n",
              kBytes >> 20, search_s, cpu_s, peak_mb);
  EXPECT_LT(search_s, 20.0);
  if (!kSanitized) {
    EXPECT_LT(peak_mb, 16.0);
  }
}

// ---- restore requests -------------------------------------------------------------------------

SessionSetup RestoreSetup() {
  SessionSetup setup = DoorSysSetup();
  setup.files["TAPELIST.LST"] = LibraryCatalogue();
  return setup;
}

// Returns the first failed ReadUntil result so the caller's ASSERT prints why; success means Y was
// typed, not that the door acted on it.
testing::AssertionResult ConfirmReadme(DoorSession& s) {
  Terminal& caller = s.caller();
  caller.Type("R");
  if (auto r = caller.ReadUntil(" to Quit ) > "); !r) return r;
  caller.Type("README.TXT\r");
  if (auto r = caller.ReadUntil("(Y/N) >"); !r) return r;
  caller.Type("Y");
  return testing::AssertionSuccess();
}

TEST(RestoreFaults, HangUpAtThePostScreenStillCarriesOutTheRequest) {
  std::vector<std::string> door_sys = StandardDoorSys();
  SessionSetup setup = RestoreSetup();
  // The post screen's text is what the test waits for before hanging up at its continue prompt.
  setup.files["POSTG"] = "Your file will wait in the download area.\r\n\x1a";
  int start_minute = MinuteOfDay();
  DoorSession s(setup);
  ASSERT_TRUE(ReachMainMenu(s));
  ASSERT_TRUE(ConfirmReadme(s));
  ASSERT_TRUE(s.caller().ReadUntil("Your file will wait in the download area."));
  ASSERT_TRUE(s.caller().ReadUntil(") to Continue "));
  s.caller().HangUp();
  ExitResult end = s.WaitExit(10);
  EXPECT_TRUE(end.exited);
  // A hang-up after the confirmation must still produce the restore files and the request exit
  // code.
  EXPECT_EQ(end.code, 255) << "the BBS must run RESTORE.BAT";
  std::vector<std::string> bat;
  EXPECT_TRUE(SplitCrLf(s.dir().Read("RESTORE.BAT"), bat));
  ASSERT_EQ(bat.size(), 6u);
  EXPECT_EQ(bat[2], "TAPE RESTORE \\DOCS\\README.TXT C:\\RESTORE\\ /V=1");
  EXPECT_EQ(s.dir().Read("RESTORE.DAT"), "1 README.TXT \\DOCS\\README.TXT 1 C:\\RESTORE\\\r\n");
  // LOCKED staying is expected here: the lock is given back by lines inside RESTORE.BAT, which the
  // BBS runs later.
  EXPECT_TRUE(s.dir().Exists("LOCKED")) << "RESTORE.BAT's own lines give the lock back";
  ExpectDoorSysWrittenBack(s.dir().Read("DOOR.SYS"), door_sys,
                           60 - MinutesBetween(start_minute, MinuteOfDay()), 60);
}

TEST(RestoreFaults, SixteenNodesConfirmingTogetherGetTheDriveOneAtATime) {
  // SPLBAY_RACE_NODES sets the node count; default 16.
  const int kNodes =
      std::getenv("SPLBAY_RACE_NODES") ? std::atoi(std::getenv("SPLBAY_RACE_NODES")) : 16;
  ScratchDir shared;
  std::vector<std::unique_ptr<DoorSession>> nodes;
  for (int n = 1; n <= kNodes; ++n) {
    SessionSetup setup = RestoreSetup();
    std::string node = "NODE" + std::to_string(n);
    DoorConfig config;
    config.drop_file = node + "\\DOOR.SYS";
    std::vector<std::string> door_sys = StandardDoorSys();
    door_sys[3] = std::to_string(n);
    setup.files.erase("SPLBAY.DOR");
    setup.files.erase("DOOR.SYS");
    setup.files[node + ".DOR"] = config.Text();
    setup.files[node + "/DOOR.SYS"] = JoinLines(door_sys);
    setup.args = {node + ".DOR"};
    setup.shared_dir = shared.dir();
    nodes.push_back(std::make_unique<DoorSession>(setup));
  }
  for (auto& node : nodes) ASSERT_TRUE(ReachMainMenu(*node));
  for (auto& node : nodes) {
    node->caller().Type("R");
    ASSERT_TRUE(node->caller().ReadUntil(" to Quit ) > "));
    node->caller().Type("README.TXT\r");
    ASSERT_TRUE(node->caller().ReadUntil("(Y/N) >"));
  }
  // Every node waits at its Y/N prompt first, so the only gap between confirmations is this loop.
  for (auto& node : nodes) node->caller().Type("Y");  // as close together as the test can

  LockRaceOutcome race;
  ASSERT_NO_FATAL_FAILURE(SettleLockRace(nodes, 200, 0.5, 20, race));
  // Exactly one node may get the drive; each of the others must be refused, and RESTORE.DAT holds
  // a single request.
  EXPECT_EQ(race.granted, 1);
  EXPECT_EQ(race.refused, kNodes - 1);
  std::vector<std::string> requests;
  EXPECT_TRUE(SplitCrLf(ReadFile(shared.Path("RESTORE.DAT")), requests));
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_TRUE(shared.Exists("LOCKED"));
  EXPECT_TRUE(shared.Exists("RESTORE.BAT"));
}

// ---- kill -9 during the write-back ------------------------------------------------------------

// Each trial kills the door at a random moment between the caller's Q and its end; DOOR.SYS must
// then be either the BBS's file or the door's whole write-back, and the next session on the node
// must find no copy left behind. SPLBAY_KILL_TRIALS sets the number (scripts/kill-trials.sh runs
// many).
TEST(DropFileFaults, KillDuringWriteBackNeverTearsTheDropFile) {
  // SPLBAY_KILL_TRIALS sets the number of trials; default 4.
  const int trials =
      std::getenv("SPLBAY_KILL_TRIALS") ? std::atoi(std::getenv("SPLBAY_KILL_TRIALS")) : 4;
  std::vector<std::string> door_sys = StandardDoorSys();
  const std::string original = JoinLines(door_sys);
  std::mt19937 random(std::random_device{}());
  int kept = 0, written = 0, copies_left = 0;
  // Starts at 3000 µs; whenever the door ends before the kill, the delay it took replaces the
  // window if larger, so later trials spread over the whole span from Q to exit.
  double window_us = 3000;  // widened to the measured time from Q to the end
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ScratchDir shared;
    shared.Write("NODE1/DOOR.SYS", original);
    {
      // The inner scope ends this session before the drop file is read and the next session
      // starts.
      DoorSession s(NodeSetup(shared, door_sys));
      ASSERT_TRUE(ReachMainMenu(s));
      std::uniform_real_distribution<double> delay(0, window_us);
      auto typed = std::chrono::steady_clock::now();
      s.caller().Type("Q");
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(delay(random))));
      // Kill only a door still running; a door already gone ended normally and only widens the
      // window.
      if (s.door().Running()) {
        s.door().Signal(SIGKILL);
      } else {
        double took =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - typed)
                .count();
        window_us = std::max(window_us, took);
      }
      s.WaitExit(10);
    }
    std::string after = shared.Read("NODE1/DOOR.SYS");
    // Any change must be a whole 52-line write-back with CR LF ends; a partial file fails here as
    // torn.
    if (after == original) {
      ++kept;
    } else {
      ++written;
      std::vector<std::string> lines;
      ASSERT_TRUE(SplitCrLf(after, lines)) << "torn: " << Escaped(after);
      ASSERT_EQ(lines.size(), 52u) << "torn: " << Escaped(after);
      EXPECT_EQ(lines[13], door_sys[13]) << "the password line";
    }
    // Copies are counted before the next session so the summary shows what kills left; the next
    // start must bring the count to 0.
    copies_left += CopiesIn(shared.Path("NODE1"));
    // The next session on this node clears what the killed one left.
    DoorSession next(NodeSetup(shared, door_sys));
    ASSERT_TRUE(ReachMainMenu(next));
    EXPECT_EQ(CopiesIn(shared.Path("NODE1")), 0);
    next.caller().Type("Q");
    EXPECT_EQ(next.WaitExit(10).code, 254);
  }
  std::printf(
      "%d kills: DOOR.SYS kept %d, written back %d; copies left %d, all removed at the "
      "next start\n",
      trials, kept, written, copies_left);
}

}  // namespace
}  // namespace splbay::e2e
