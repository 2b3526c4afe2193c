// The configuration file, read once: start-up takes the session kit's lines from it, the door's
// settings its own lines, and RESTORE.BAT its line-end form.
#pragma once

#include <string>
#include <vector>

namespace splbay {

struct Configuration {
  std::string name;                // what the messages call it
  std::vector<std::string> lines;  // every line without its line end, blanks kept
  bool lf_alone = false;           // lines end in LF alone: written on Linux
  int kit_lines = 4;  // lines the session kit took (5 or 6 with GTUSER.BBS's port and node)
};

// True when the text's lines end in LF alone (no CR LF anywhere): a configuration written on
// Linux, for which RESTORE.BAT takes the shell form.
bool EndsLinesWithLfAlone(const std::string& text);

// Reads the whole file at `host_path`. A file that cannot be read is a DoorError at `location`
// naming `dos_name`.
Configuration ReadConfiguration(const std::string& host_path, const std::string& dos_name,
                                const std::string& name, int location);

}  // namespace splbay
