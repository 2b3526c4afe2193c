// BAYMEND's finish against a power cut: the new catalogue reaches the disk before it takes the
// catalogue's name, and the rename itself is flushed with the folder. Watched with strace, which
// sees the program's real system calls in their real order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "repair_test_support.h"

namespace baymend_test {
namespace {

std::vector<std::string> TraceLines(const std::string& trace) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = trace.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(trace.substr(start, nl - start));
  return lines;
}

// Index of the first line matching `pattern` at or after `from`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& pattern, int from = 0) {
  std::regex re(pattern);
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (std::regex_search(lines[i], re)) return i;
  return -1;
}

TEST(BaymendSync, WorkFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  SPLBAY_SKIP_UNDER_EMULATOR("strace starts BAYMEND itself, which only the emulator can run");
  TempDir dir;
  WriteFile(dir / "TAPELIST.LST", JoinLines({"README.TXT  1,234", "", "NOTES.TXT   512"}));
  const std::string script = (dir / "traced.sh").string();
  WriteFile(script,
            "#!/bin/sh\n"
            "export ASAN_OPTIONS=detect_leaks=0\n"  // no leak check under ptrace
            "exec strace -f -y -o trace.log "
            "-e trace=fsync,fdatasync,rename,renameat,renameat2 " BAYMEND_PROGRAM "\n");
  ::chmod(script.c_str(), 0755);
  ProgramRun run = RunProgramIn(script, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ASSERT_EQ(ReadFile(dir / "TAPELIST.LST"), JoinLines({"README.TXT  1,234", "NOTES.TXT   512"}));

  std::vector<std::string> trace = TraceLines(ReadFile(dir / "trace.log"));
  std::string all;
  for (const std::string& line : trace) all += line + "\n";
  int synced = Find(trace, R"(f(data)?sync\(\d+<[^>]*/TAPELIST\.\$\$\$>\)\s+= 0)");
  int renamed = Find(trace, R"(rename(at2?)?\(.*TAPELIST\.\$\$\$", .*TAPELIST\.LST".*= 0)");
  ASSERT_GE(synced, 0) << "TAPELIST.$$$ never flushed:\n" << all;
  ASSERT_GE(renamed, 0) << all;
  EXPECT_LT(synced, renamed) << all;
  std::string folder = dir.path().string();
  int folder_synced = Find(
      trace,
      "fsync\\(\\d+<" + std::regex_replace(folder, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
          ">\\)\\s+= 0",
      renamed);
  EXPECT_GT(folder_synced, renamed) << "the folder is not flushed after the rename:\n" << all;
}

}  // namespace
}  // namespace baymend_test
