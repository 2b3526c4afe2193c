// Small helpers for the repair utility's tests: listings built from lines,
// throw-away folders, whole-file reads and running the real program.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/emulator.h"
#include "tests/support/scratch_folder.h"

namespace baymend_test {

using test_support::JoinLines;

inline std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

// A fresh empty folder, removed with everything in it at the end of the test.
class TempDir : public test_support::ScratchFolder {
 public:
  TempDir() : ScratchFolder("baymend") {}
};

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// At most 1 MiB: a name that wrongly ends up on a device must not make the
// test read forever.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(1 << 20, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

struct ProgramRun {
  std::string output;  // standard output and standard error together
  int exit_code = -1;  // -1 when the program did not exit normally
};

// Runs `program` without arguments in `dir`, stdin empty, output captured.
inline ProgramRun RunProgramIn(const std::string& program, const std::filesystem::path& dir) {
  ProgramRun run;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return run;
  pid_t child = ::fork();
  if (child == 0) {
    int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::close(pipe_fds[0]);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<std::string> command = test_support::ProgramCommand(program);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

}  // namespace baymend_test
