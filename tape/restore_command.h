// splbay-tape RESTORE: one member, or a whole volume (*.*), from a volume file into a folder.
#pragma once

#include <ostream>
#include <string>

namespace splbay::tape {

// The caller's line may be raw: every line a restore prints ends CR LF.
inline constexpr const char* kEol = "\r\n";

struct RestoreRequest {
  std::string tape_path;  // the DOS path the door wrote (\UTIL\LIST.COM), or *.*
  std::string folder;     // where restored files go
  std::string volume;     // the /V= number
  std::string volumes_folder;
};

// Exit codes: 0 done, 1 usage, 2 volume or member missing or unreadable, 3 refused or already
// there (nothing overwritten, nothing written outside the folder).
int RestoreCommand(const RestoreRequest& request, std::ostream& out);

// The DOS path a request names, in the form the catalogue gives it: \ separators, one at the
// front, letters upper-cased.
std::string RequestKey(const std::string& tape_path);

// True when a link target, taken from the folder that holds `link_name`, stays inside the
// restore folder.
bool LinkStaysInside(const std::string& link_name, const std::string& target);

}  // namespace splbay::tape
