// Measures the door's catalogue search scan on a large catalogue.
//
//   search_bench generate FILE VOLUMES FILES_PER_VOLUME   writes a catalogue
//   search_bench search DIR TEXT [REPEATS]                 scans DIR/TAPELIST.LST for TEXT
//
// The search runs the same scan as the L command (volume headers, closed volumes, the name test)
// through the door's POSIX file system; it prints the hits and the best wall time of the repeats.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "door/app/app_state.h"
#include "door/app/catalogue.h"
#include "door/app/file_search.h"
#include "door/platform/platform.h"
#include "door/platform/posix_platform.h"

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
  double best = 1e9;
  long hits = 0;
  for (int r = 0; r < repeats; ++r) {
    auto start = std::chrono::steady_clock::now();
    splbay::CatalogueScan scan;
    splbay::OpenCatalogue(scan, 0);
    hits = 0;
    while (splbay::NextSearchHit(scan, text)) ++hits;
    splbay::CloseCatalogue(scan);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  std::printf("hits %ld seconds %.4f\n", hits, best);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 5)
    return Generate(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  if (mode == "search" && (argc == 4 || argc == 5))
    return Search(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 1);
  std::cerr << "usage: search_bench generate FILE VOLUMES FILES_PER_VOLUME\n"
               "       search_bench search DIR TEXT [REPEATS]\n";
  return 2;
}
