#include "door/app/settings_check.h"

#include "door/app/door_settings.h"
#include "door/io/error_report.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/error_codes.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"

namespace splbay {
namespace {

enum class Verdict { kGood, kWarning, kFatal };

struct LineCheck {
  int offset;  // from the first of the door's lines (0: line 6)
  // What the line holds against what the door expects; `expected` is filled for a problem.
  Verdict (*check)(const std::string& value, std::string& expected);
};

Verdict RestoreMode(const std::string& value, std::string& expected) {
  const std::string mode = UpperCase(Trim(value));
  if (mode == "F" || mode == "V") return Verdict::kGood;
  expected = "F (callers restore single files) or V (whole volumes)";
  // An empty line was always taken as F without the prompt's leading words: boards rely on it.
  if (mode.empty()) {
    expected += "; taken as F";
    return Verdict::kWarning;
  }
  return Verdict::kFatal;
}

// Lines 7 and 8: only a capital Y turns them on, so anything else is N as far as the door is
// concerned; a "y" or "yes" meant otherwise, but the old door took it as N too.
Verdict YesNo(const std::string& value, std::string& expected) {
  const std::string v = Trim(value);
  if (v.empty() || v == "Y" || v == "N") return Verdict::kGood;
  expected = "Y or N (only a capital Y turns it on); taken as N";
  return Verdict::kWarning;
}

Verdict HighestVolume(const std::string& value, std::string& expected) {
  const std::string v = Trim(value);
  expected = "the highest volume number a caller may ask for, such as 25";
  if (v.empty()) {
    expected += "; taken as 0, which closes every volume";
    return Verdict::kWarning;
  }
  // The number at the start of the line counts ("25 volumes"); a line without one is no number.
  const char c = v[0];
  if ((c >= '0' && c <= '9') || ((c == '+' || c == '.') && v.size() > 1)) return Verdict::kGood;
  return Verdict::kFatal;
}

constexpr LineCheck kLineChecks[] = {
    {0, RestoreMode},
    {1, YesNo},
    {2, YesNo},
    {5, HighestVolume},
};

}  // namespace

std::vector<SettingProblem> CheckSettingLines(const std::string& file, int first_line,
                                              const std::vector<std::string>& door_lines) {
  std::vector<SettingProblem> problems;
  for (const LineCheck& c : kLineChecks) {
    if (c.offset >= static_cast<int>(door_lines.size())) continue;
    const std::string& value = door_lines[c.offset];
    std::string expected;
    const Verdict verdict = c.check(value, expected);
    if (verdict == Verdict::kGood) continue;
    const int line = first_line + c.offset;
    problems.push_back({line, verdict == Verdict::kFatal,
                        file + " line " + std::to_string(line) + ": \"" + Trim(value) +
                            "\" where the door expects " + expected});
  }
  return problems;
}

void ApplySettingChecks(const std::vector<SettingProblem>& problems) {
  for (const SettingProblem& p : problems) {
    if (p.fatal) throw DoorError{kErrIllegalFunctionCall, kLocDoorSettings, p.text};
    g_platform.processes->WriteDiagnostic("splbay: warning: " + p.text);
  }
}

std::string MissingRestoreFolder(const DoorSettings& settings) {
  // An empty line 9 is the current folder, which is there.
  if (settings.restore_dir.empty()) return "";
  const std::string path = ResolveDosPath(settings.restore_dir);
  if (!path.empty() && g_platform.files->Exists(path)) return "";
  return settings.restore_dir_origin + ": the restore folder " + settings.restore_dir +
         (path.empty() ? "" : " (" + g_platform.files->FullPath(path) + ")") +
         " does not exist; every restore is refused as not fitting until it does";
}

void WarnOfMissingRestoreFolder(const DoorSettings& settings) {
  const std::string missing = MissingRestoreFolder(settings);
  if (!missing.empty()) g_platform.processes->WriteDiagnostic("splbay: warning: " + missing);
}

void RecordMissingRestoreFolder(const DoorSettings& settings) {
  const std::string missing = MissingRestoreFolder(settings);
  if (!missing.empty()) LogFailureNamed(kErrPathNotFound, kLocDoorSettings, missing);
}

}  // namespace splbay
