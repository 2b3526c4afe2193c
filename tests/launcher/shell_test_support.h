// Runs the real launcher with chosen arguments, COMSPEC and keyboard input.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/emulator.h"
#include "tests/support/scratch_folder.h"

extern char** environ;

namespace shell_test {

// A fresh empty folder, removed with everything in it at the end of the test.
class TempDir : public test_support::ScratchFolder {
 public:
  TempDir() : ScratchFolder("shell") {}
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

// Runs `program` with `arguments`, COMSPEC set to `comspec` or removed, and
// `keyboard` as its standard input.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::optional<std::string>& comspec,
                             const std::string& keyboard = "") {
  ProgramRun run;
  FILE* input = std::tmpfile();
  if (input == nullptr) return run;
  std::fwrite(keyboard.data(), 1, keyboard.size(), input);
  std::fflush(input);
  std::rewind(input);

  std::vector<std::string> env_strings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("COMSPEC=")) continue;
    env_strings.emplace_back(*entry);
  }
  if (comspec) env_strings.push_back("COMSPEC=" + *comspec);
  std::vector<char*> envp;
  for (std::string& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = test_support::ProgramCommand(program, arguments);
  std::vector<char*> argv;
  for (std::string& argument : argv_strings) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return run;
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(::fileno(input), STDIN_FILENO);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::close(pipe_fds[0]);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::fclose(input);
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

}  // namespace shell_test
