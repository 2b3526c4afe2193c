/*
 * Reads the settings file line by line into a TapeConfig, accepting only blank lines, lines
 * starting with #, and a VOLUMES setting (any letter case) naming an absolute path. Any other line
 * stops the read with an error that names the file and line number.
 */
#include "tape_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "dos_names.h"

namespace splbay::tape {
namespace {

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

bool ReadTapeConfig(const std::string& path, TapeConfig& config, std::string& error) {
  config = TapeConfig{};
  struct stat st;
  // Only a missing file gives the empty config; any other stat failure falls through so that the
  // open below reports it.
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
  // Cleared so that an open that fails without setting errno is reported as EACCES.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno != 0 ? errno : EACCES);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string text = Trimmed(line);
    if (text.empty() || text[0] == '#') continue;
    const std::string where = path + " line " + std::to_string(number) + ": ";
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
      error = where + "not a setting (NAME = VALUE): " + text;
      return false;
    }
    const std::string name = UpperAscii(Trimmed(text.substr(0, equals)));
    const std::string value = Trimmed(text.substr(equals + 1));
    if (name != "VOLUMES") {
      error = where + "unknown setting " + Trimmed(text.substr(0, equals));
      return false;
    }
    if (value.empty() || value[0] != '/') {
      error = where + "the volumes folder must be an absolute path: \"" + value + "\"";
      return false;
    }
    // A later volumes line replaces an earlier one.
    config.volumes = value;
  }
  if (in.bad()) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace splbay::tape
