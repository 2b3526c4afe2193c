// splbay-tape catalogue after the library changed: only the changed volumes are read, and the
// catalogue is byte for byte the one a run that reads every volume writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/tape/tape_fixture.h"

namespace splbay::tape_test {
namespace {

// The fixture builds its volumes and its restore folder in a scratch folder named
// incremental_catalogue.
class IncrementalCatalogue : public ::testing::Test, public TapeFixture {
 protected:
  IncrementalCatalogue() : TapeFixture("incremental_catalogue") {}
  void SetUp() override {
    // The library holds a tar, a zip, a volume folder with a subfolder, and another tar, numbered
    // 1 to 4.
    WriteVolume(volumes_ + "/1.tar", {{"one.txt", "1"}, {"Long Name One.text", "long"}});
    WriteVolume(volumes_ + "/2.zip", {{"docs/two.txt", "22"}}, true);
    WriteVolumeFolder(volumes_ + "/3", {{"sub/", "", AE_IFDIR}, {"sub/three.txt", "333"}});
    WriteVolume(volumes_ + "/4.tar", {{"four.txt", "4444"}});
    catalogue_ = root_ + "/TAPELIST.LST";
  }
  RunResult Catalogue(const std::string& extra = "") {
    // Extra arguments go before --output, and the catalogue always goes to TAPELIST.LST under the
    // scratch root.
    return Tape("catalogue " + extra + " --output " + Quoted(catalogue_));
  }
  // The volumes the run copied from the last catalogue, by number.
  static std::vector<std::string> Unchanged(const std::string& log) {
    // Scans the run's output for "Volume #" lines and keeps the number of each one marked ",
    // unchanged". Taking 8 characters in skips "Volume #", so "Volume #12 …, unchanged" gives
    // "12"; a last line with no newline is read to its end.
    std::vector<std::string> numbers;
    for (size_t at = log.find("Volume #"); at != std::string::npos;
         at = log.find("Volume #", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      if (line.find(", unchanged") != std::string::npos)
        numbers.push_back(line.substr(8, line.find(' ', 8) - 8));
    }
    return numbers;
  }
  // The catalogue of the same library written by a run that reads every volume.
  std::string FullCatalogue() {
    // --full forces every volume to be read, so the check below that nothing was copied makes this
    // the reference. It writes to FULL.LST so that it leaves the catalogue under test alone.
    RunResult r = Tape("catalogue --full --output " + Quoted(root_ + "/FULL.LST"));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Unchanged(r.out), std::vector<std::string>{}) << r.out;
    return Slurp(root_ + "/FULL.LST");
  }
  std::string catalogue_;
};

TEST_F(IncrementalCatalogue, EachChangeIsReadAndTheRestCopiedToTheSameBytes) {
  const std::string v = volumes_;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> unchanged;
  };
  // The steps build on each other in order: volume 1 becomes 6 and then 0006, and each step's list
  // names the volumes the run copied rather than read.
  const Step steps[] = {
      {"nothing changed", [] {}, {"1", "2", "3", "4"}},
      {"a volume added",
       [&] {
         WriteVolume(v + "/5.tar", {{"five.txt", "5"}, {"long name five.text", "55"}});
       },
       {"1", "2", "3", "4"}},
      // Same size, same modification time, other bytes: only the change time tells.
      {"a volume rewritten in place",
       [&] {
         // The stat is taken before the rewrite so its access and modification times can be put
         // back. FOUR.TXT and four.txt are the same length with the same data, so the size stays
         // the same as well.
         struct stat st;
         stat((v + "/4.tar").c_str(), &st);
         WriteVolume(v + "/4.tar", {{"FOUR.TXT", "4444"}});
         timespec times[2] = {st.st_atim, st.st_mtim};
         utimensat(AT_FDCWD, (v + "/4.tar").c_str(), times, 0);
       },
       {"1", "2", "3", "5"}},
      {"a file changed deep in a volume folder",
       [&] { std::ofstream(v + "/3/sub/three.txt", std::ios::app) << "more"; },
       {"1", "2", "4", "5"}},
      {"a file added to a volume folder",
       [&] { std::ofstream(v + "/3/sub/another file.txt") << "x"; },
       {"1", "2", "4", "5"}},
      {"a volume removed", [&] { fs::remove(v + "/2.zip"); }, {"1", "3", "4", "5"}},
      {"a volume renamed to another number",
       [&] { fs::rename(v + "/1.tar", v + "/6.tar"); },
       {"3", "4", "5"}},
      {"a volume renamed under its own number",
       [&] { fs::rename(v + "/6.tar", v + "/0006.tar"); },
       {"3", "4", "5"}},
      {"a volume taken out by a new ending",
       [&] { fs::rename(v + "/5.tar", v + "/5.tar.off"); },
       {"3", "4", "6"}},
  };
  // The first run has no earlier catalogue, so it must read every volume and copy none.
  RunResult r = Catalogue();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Unchanged(r.out), std::vector<std::string>{}) << r.out;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    r = Catalogue();
    ASSERT_EQ(r.code, 0) << r.out;
    // Renaming 6.tar to 0006.tar keeps the number, yet volume 6 is read again; in the next step it
    // is copied.
    EXPECT_EQ(Unchanged(r.out), step.unchanged) << r.out;
    EXPECT_EQ(Slurp(catalogue_), FullCatalogue());
  }
}

// Anything that makes the last run's lines doubtful makes this run read every volume.
TEST_F(IncrementalCatalogue, ADoubtfulStateReadsEveryVolume) {
  // The run's state lives beside the catalogue, at the catalogue's path plus ".stamps".
  const std::string state = catalogue_ + ".stamps";
  const std::string other = root_ + "/other volumes";
  const std::pair<const char*, std::function<void()>> doubts[] = {
      {"no state", [&] { fs::remove(state); }},
      {"state cut short", [&] { fs::resize_file(state, fs::file_size(state) - 5); }},
      {"state edited",
       [&] {
         std::string text = Slurp(state);
         // Flips the lowest bit of the character just after "volume 1 " (9 characters on) in the
         // state text.
         text[text.find("volume 1 ") + 9] ^= 1;
         std::ofstream(state, std::ios::trunc) << text;
       }},
      {"catalogue edited", [&] { std::ofstream(catalogue_, std::ios::app) << "x"; }},
      {"state of another volumes folder",
       [&] {
         // The copy is catalogued into the same output, so the state left behind belongs to the
         // other folder. The folder is removed first so that the copy starts from nothing.
         fs::remove_all(other);
         fs::copy(volumes_, other, fs::copy_options::recursive);
         RunResult r =
             RunTape("--volumes " + Quoted(other) + " catalogue --output " + Quoted(catalogue_));
         ASSERT_EQ(r.code, 0) << r.out;
       }},
  };
  for (const auto& [what, doubt] : doubts) {
    SCOPED_TRACE(what);
    // A fresh run first makes state and catalogue agree, so that only the doubt applied next can
    // explain a full read.
    RunResult r = Catalogue();
    ASSERT_EQ(r.code, 0) << r.out;
    doubt();
    r = Catalogue();
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Unchanged(r.out), std::vector<std::string>{}) << r.out;
    EXPECT_EQ(Slurp(catalogue_), FullCatalogue());
  }
  // Another time zone gives other dates: every volume read again under it.
  RunResult r =
      RunTape("--volumes " + Quoted(volumes_) + " catalogue --output " + Quoted(catalogue_),
              "TZ=America/New_York");
  // The prefix follows the fixture's TZ=UTC in the shell command, so New York time is the zone the
  // program sees; the run before this one was under UTC, so nothing may be copied.
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Unchanged(r.out), std::vector<std::string>{}) << r.out;
}

}  // namespace
}  // namespace splbay::tape_test
