// Measures the door's catalogue search scan on a large catalogue.
//
//   search_bench generate FILE VOLUMES FILES_PER_VOLUME   writes a catalogue
//   search_bench search DIR TEXT [REPEATS]                 scans DIR/TAPELIST.LST for TEXT
//   search_bench compare RUNS -- PROGRAM ARGS... -- PROGRAM ARGS...
//
// The search runs the same scan as the L command (volume headers, closed volumes, the name test)
// through the door's POSIX file system; it prints the hits and the median wall time of the
// repeats. compare starts the two programs in turn, RUNS times each, their output thrown away,
// and prints for each the median and least wall time from start to exit: no shell and no clock
// program between the two, and each sees the page cache the other left.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "door/app/app_state.h"
#include "door/app/catalogue.h"
#include "door/app/file_search.h"
#include "door/platform/platform.h"
#include "door/platform/posix_platform.h"

extern char** environ;  // what the programs started are given

namespace {

// Only what the scan needs from the environment: drive mappings for DOS names.
class BenchProcesses : public splbay::Processes {
 public:
  std::optional<std::string> Getenv(const std::string& name) override {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }
  int RunInteractiveShell() override { return 0; }
  bool TerminationRequested() override { return false; }
  void WriteDiagnostic(const std::string& text) override { std::cerr << text << "\n"; }
};

int Generate(const std::string& path, long volumes, long per_volume) {
  static const char* const kExt[] = {"EXE", "COM", "TXT", "DOC", "ZIP", "GIF", "BAT", "SYS"};
  static const char* const kDirs[] = {"\\DOS\\", "\\UTIL\\", "\\PCB\\MAIN\\", "\\GIFS\\",
                                      "\\GAMES\\DOORS\\"};
  std::ofstream out(path, std::ios::binary);
  if (!out) {
    std::cerr << "cannot write " << path << "\n";
    return 1;
  }
  char line[256];
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (long v = 1; v <= volumes; ++v) {
    out << "************Volume #" << v << "\r\n";
    out << "************" << (v * 7919 % 100000) << ",000,000\r\n";
    for (long f = 0; f < per_volume; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "F%03d%04d.%s", static_cast<int>(v % 1000),
                    static_cast<int>(f % 10000), kExt[next() % 8]);
      unsigned size = next() % 9000000;
      std::snprintf(line, sizeof line, "%-12s%14u  %02u-%02u-%02u   %2u:%02u%c    %s\r\n", name,
                    size, next() % 12 + 1, next() % 28 + 1, 80 + next() % 20, next() % 12 + 1,
                    next() % 60, next() % 2 ? 'a' : 'p', kDirs[next() % 5]);
      out << line;
    }
  }
  return out.good() ? 0 : 1;
}

int Search(const std::string& dir, const std::string& text, int repeats) {
  auto files = splbay::MakePosixFileSystem();
  BenchProcesses processes;
  splbay::g_platform.files = files.get();
  splbay::g_platform.processes = &processes;
  splbay::g_app.settings.data_dir = dir + "/";
  splbay::g_app.settings.locked_volumes = "9 99 999";
  std::vector<double> times;
  long hits = 0;
  for (int r = 0; r < repeats; ++r) {
    auto start = std::chrono::steady_clock::now();
    splbay::CatalogueScan scan;
    splbay::OpenCatalogue(scan, 0);
    hits = 0;
    while (splbay::NextSearchHit(scan, text)) ++hits;
    splbay::CloseCatalogue(scan);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
  }
  std::sort(times.begin(), times.end());
  std::printf("hits %ld seconds %.4f\n", hits, times[times.size() / 2]);
  return 0;
}

// Wall times only: the peak memory wait4 reports for a spawned child includes the spawner's own
// pages up to the exec, so /usr/bin/time measures memory instead.
struct Runs {
  std::vector<double> seconds;
};

// One run of `argv` with its output sent to /dev/null: wall time from start to exit.
bool RunOnce(char** argv, Runs& runs) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    std::cerr << "cannot start " << argv[0] << "\n";
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  runs.seconds.push_back(took.count());
  return true;
}

void PrintRuns(const char* name, Runs& runs) {
  std::sort(runs.seconds.begin(), runs.seconds.end());
  std::printf("%s median %.4f min %.4f\n", name, runs.seconds[runs.seconds.size() / 2],
              runs.seconds.front());
}

int Compare(int runs, int argc, char** argv) {
  // argv: -- A... -- B...
  std::vector<char*> a, b;
  std::vector<char*>* into = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      into = into ? &b : &a;
      continue;
    }
    if (into) into->push_back(argv[i]);
  }
  if (a.empty() || b.empty() || runs < 1) return 2;
  a.push_back(nullptr);
  b.push_back(nullptr);
  Runs first, second;
  for (int r = 0; r < runs; ++r) {
    if (!RunOnce(a.data(), first) || !RunOnce(b.data(), second)) return 1;
  }
  PrintRuns("first", first);
  PrintRuns("second", second);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 5)
    return Generate(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  if (mode == "search" && (argc == 4 || argc == 5))
    return Search(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 1);
  if (mode == "compare" && argc > 3) return Compare(std::atoi(argv[2]), argc - 3, argv + 3);
  std::cerr << "usage: search_bench generate FILE VOLUMES FILES_PER_VOLUME\n"
               "       search_bench search DIR TEXT [REPEATS]\n"
               "       search_bench compare RUNS -- PROGRAM ARGS... -- PROGRAM ARGS...\n";
  return 2;
}
