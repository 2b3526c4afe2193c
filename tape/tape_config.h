// The tape command's settings file: where the volumes folder is, named once for every run, so that
// a BBS that starts its doors with a clean environment still restores.
#pragma once

#include <string>

namespace splbay::tape {

// The settings file unless SPLBAY_TAPE_CONFIG names another.
inline constexpr const char kTapeConfigPath[] = "/etc/splbay/tape.conf";

struct TapeConfig {
  std::string volumes;  // the volumes folder, an absolute path; empty when the file names none
};

// Reads `path`: lines "volumes = FOLDER", blank lines and lines starting with #. A file that is not
// there gives an empty config. False with `error` naming the file and the line when the file
// cannot be read or holds anything else.
bool ReadTapeConfig(const std::string& path, TapeConfig& config, std::string& error);

}  // namespace splbay::tape
