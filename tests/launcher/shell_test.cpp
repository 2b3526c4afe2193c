// The launcher: its command line, the interpreter it picks, and the real
// program run with and without COMSPEC.
#include "shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell_test_support.h"

namespace {

using shell_test::ProgramRun;
using shell_test::ReadFile;
using shell_test::RunProgram;
using shell_test::TempDir;

// Each run of the launcher, in-process or as a program, prints this line before anything else, so
// every expected output below starts with it.
const std::string kAnnouncement = "  HOP-RUN Being Used \n";

// One joining case; name doubles as the gtest test name through the instantiation's name generator
// and PrintTo.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string command;
};

// Lets gtest print just the case name in messages instead of the struct's raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// As these cases expect, CommandLineOf joins arguments with one blank and then drops only the
// leading blanks of the whole text: {"", "ls"} becomes " ls" and then "ls", {"   ", " "} becomes
// "", while inner and trailing blanks such as in "c " stay.
TEST_P(CommandLine, JoinsArgumentsAsTyped) {
  EXPECT_EQ(shell::CommandLineOf(GetParam().arguments), GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, CommandLine,
    ::testing::Values(CommandLineCase{"Nothing", {}, ""},
                      CommandLineCase{"OnlyBlanks", {"   ", " "}, ""},
                      CommandLineCase{"LowerCaseKept", {"dir", "a:"}, "dir a:"},
                      CommandLineCase{"LeadingBlanksGo", {"  echo", "x"}, "echo x"},
                      CommandLineCase{"InnerAndTrailingBlanksStay", {"a  b", "c "}, "a  b c "},
                      CommandLineCase{"EmptyFirstArgument", {"", "ls"}, "ls"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

struct InterpreterCase {
  const char* name;
  const char* comspec;
  std::string command;
  std::vector<std::string> arguments;
};

void PrintTo(const InterpreterCase& c, std::ostream* os) {
  *os << c.name;
}

class Interpreter : public ::testing::TestWithParam<InterpreterCase> {};

// A non-empty COMSPEC gets "/C" and the whole command as one argument, or runs alone with no
// command; a null or empty COMSPEC falls back to /bin/sh with "-c", or bare /bin/sh.
TEST_P(Interpreter, ChosenFromComspec) {
  const InterpreterCase& c = GetParam();
  EXPECT_EQ(shell::InterpreterArguments(c.comspec, c.command), c.arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, Interpreter,
    ::testing::Values(InterpreterCase{"ComspecWithCommand",
                                      "/opt/dos/command",
                                      "dir a:",
                                      {"/opt/dos/command", "/C", "dir a:"}},
                      InterpreterCase{"ComspecAlone", "/opt/dos/command", "", {"/opt/dos/command"}},
                      InterpreterCase{"NoComspec", nullptr, "ls -l", {"/bin/sh", "-c", "ls -l"}},
                      InterpreterCase{"EmptyComspecIsNone", "", "ls", {"/bin/sh", "-c", "ls"}},
                      InterpreterCase{"NoComspecAlone", nullptr, "", {"/bin/sh"}}),
    [](const ::testing::TestParamInfo<InterpreterCase>& info) { return info.param.name; });

TEST(LauncherRun, TooLongCommandStartsNothing) {
  // A COMSPEC that cannot start would say "File not found" if it were tried.
  std::ostringstream screen;
  // 125 characters is one past the 124 that the program cases accept, and the output holds only
  // the refusal.
  shell::RunShell({std::string(125, 'x')}, "/nonexistent/command", screen);
  EXPECT_EQ(screen.str(), kAnnouncement + "Illegal function call\n");
}

// Builds a command exactly command_length long: "echo " is 5 characters, so Echo(124) is "echo "
// plus 119 x's and prints 119 x's; command_length must be at least 5.
std::string Echo(std::size_t command_length) {
  return "echo " + std::string(command_length - 5, 'x');
}

struct ProgramCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string keyboard;
  std::string output;
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
  *os << c.name;
}

class LauncherProgram : public ::testing::TestWithParam<ProgramCase> {};

// COMSPEC is removed from the environment, so /bin/sh runs the command; the launcher's own exit
// code stays 0 even when the command exits 3 or is killed.
TEST_P(LauncherProgram, RunsThroughSystemShellAndExitsZero) {
  const ProgramCase& c = GetParam();
  ProgramRun run = RunProgram(SHELL_PROGRAM, c.arguments, std::nullopt, c.keyboard);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, c.output);
}

// LeadingBlanksNotCounted is 127 characters long but still runs, because the limit counts only
// what is left after the leading blanks are dropped.
INSTANTIATE_TEST_SUITE_P(
    Launcher, LauncherProgram,
    ::testing::Values(
        ProgramCase{"AnnouncesItself", {"true"}, "", kAnnouncement},
        ProgramCase{"LowerCaseCommandRunsAsWritten",
                    {"printf", "'%s\\n'", "lower", "MiXed"},
                    "",
                    kAnnouncement + "lower\nMiXed\n"},
        ProgramCase{
            "CommandExitCodeNotPassedOn", {"echo ran; exit 3"}, "", kAnnouncement + "ran\n"},
        ProgramCase{"KilledCommandStillZero", {"kill -9 $$"}, "", kAnnouncement},
        ProgramCase{
            "NoCommandStartsInterpreter", {}, "echo inside\nexit 5\n", kAnnouncement + "inside\n"},
        ProgramCase{
            "Command124Runs", {Echo(124)}, "", kAnnouncement + std::string(119, 'x') + "\n"},
        ProgramCase{"LeadingBlanksNotCounted",
                    {"   " + Echo(124)},
                    "",
                    kAnnouncement + std::string(119, 'x') + "\n"},
        ProgramCase{
            "Command125Refused", {Echo(125)}, "", kAnnouncement + "Illegal function call\n"}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

// A stand-in command interpreter that records the arguments it was given,
// one bracketed per line, says it ran and ends with an error level.
class FakeComspec : public ::testing::Test {
 protected:
  // The script empties the record file before appending one bracketed line per argument, so
  // Recorded() shows exactly how the launcher split the command; exit 3 checks that the launcher
  // still ends with 0, and 0755 lets execve start it.
  void SetUp() override {
    shell_test::WriteFile(comspec_, "#!/bin/sh\n: > '" + record_.string() +
                                        "'\n"
                                        "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" +
                                        record_.string() +
                                        "'; done\n"
                                        "echo fake ran\n"
                                        "exit 3\n");
    ::chmod(comspec_.c_str(), 0755);
  }

  // No keyboard input is given, and COMSPEC names the script.
  ProgramRun RunWith(const std::vector<std::string>& arguments) {
    return RunProgram(SHELL_PROGRAM, arguments, comspec_.string());
  }
  std::string Recorded() const { return ReadFile(record_); }

  // Declared before comspec_ and record_ because their initializers use it, and members are
  // initialized in declaration order.
  TempDir dir_;
  std::filesystem::path comspec_ = dir_ / "COMMAND";
  std::filesystem::path record_ = dir_ / "args";
};

// "/C" and "dir a:" arrive as two arguments, so the command text is not split on its blank.
TEST_F(FakeComspec, GetsSlashCAndCommandAsOneArgument) {
  ProgramRun run = RunWith({"dir", "a:"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kAnnouncement + "fake ran\n");
  EXPECT_EQ(Recorded(), "[/C]\n[dir a:]\n");
}

TEST_F(FakeComspec, CommandTextPassedUnsplit) {
  // Only the leading blanks go; the double blank inside, the trailing blank, ";" and "*" all reach
  // the interpreter in one argument.
  ProgramRun run = RunWith({"  copy  a.txt", "b.txt ", "; *"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Recorded(), "[/C]\n[copy  a.txt b.txt  ; *]\n");
}

// "fake ran" shows that the script ran; an empty record means it got no arguments, since the
// script empties the file itself.
TEST_F(FakeComspec, NoCommandStartsItWithoutSlashC) {
  ProgramRun run = RunWith({});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kAnnouncement + "fake ran\n");
  EXPECT_EQ(Recorded(), "");
}

// record_ is removed first because the script recreates it on start, so its absence after the
// refused run proves COMSPEC never ran.
TEST_F(FakeComspec, LimitAppliesToComspecToo) {
  const std::string longest(124, 'a');
  EXPECT_EQ(RunWith({longest}).exit_code, 0);
  EXPECT_EQ(Recorded(), "[/C]\n[" + longest + "]\n");

  std::filesystem::remove(record_);
  ProgramRun refused = RunWith({longest + "a"});
  EXPECT_EQ(refused.exit_code, 0);
  EXPECT_EQ(refused.output, kAnnouncement + "Illegal function call\n");
  EXPECT_FALSE(std::filesystem::exists(record_));
}

struct BadInterpreterCase {
  const char* name;
  std::string comspec;
  std::string message;
};

void PrintTo(const BadInterpreterCase& c, std::ostream* os) {
  *os << c.name;
}

class BadInterpreter : public ::testing::TestWithParam<BadInterpreterCase> {};

// "never" is never echoed, so the command did not run through some other interpreter, and the
// launcher still exits 0.
TEST_P(BadInterpreter, EndsWithDefaultMessageAndZero) {
  ProgramRun run = RunProgram(SHELL_PROGRAM, {"echo", "never"}, GetParam().comspec);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kAnnouncement + GetParam().message);
}

// A missing file, a folder, and a path that passes through a regular file as if it were a folder
// each give their own message.
INSTANTIATE_TEST_SUITE_P(
    Launcher, BadInterpreter,
    ::testing::Values(BadInterpreterCase{"Missing", "/nonexistent/COMMAND.COM", "File not found\n"},
                      BadInterpreterCase{"Folder", "/tmp", "Path/File access error\n"},
                      BadInterpreterCase{"PathThroughFile", "/etc/passwd/COMMAND.COM",
                                         "Path not found\n"}),
    [](const ::testing::TestParamInfo<BadInterpreterCase>& info) { return info.param.name; });

// An environment entry "COMSPEC=" with nothing after it counts as no COMSPEC, as in the
// EmptyComspecIsNone interpreter case.
TEST(LauncherEmptyComspec, FallsBackToSystemShell) {
  ProgramRun run = RunProgram(SHELL_PROGRAM, {"echo", "fallback"}, std::string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kAnnouncement + "fallback\n");
}

}  // namespace
