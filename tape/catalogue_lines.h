// The catalogue lines of one volume, in the shape the door reads (and BAYMEND writes): a volume
// header line, a size line, one line per file, each ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos_names.h"

namespace splbay::tape {

// One member as an archive lists it.
struct ListedMember {
  std::string name;   // the member's path, any bytes
  int64_t size = 0;   // bytes of data
  int64_t mtime = 0;  // seconds since 1970
  // A file whose data is with this member (not a directory, symbolic link or device, nor a hard
  // link without data, nor an earlier link of a file whose data a later one brings).
  bool regular = true;
};

// The members that get a catalogue line and a DOS name. A restore walks the same members in the
// same order, so a catalogue name always leads back to its member.
bool IsCatalogued(const ListedMember& member, const MemberPath& path);

// 1,234,567; the digits alone when that would not fit `width`.
std::string SizeText(int64_t size, size_t width);

// "************Volume #7" and "************1,234" with their line ends.
std::string VolumeHeaderLines(const std::string& number, int64_t total_size);

// The file line: name in columns 1-12, size right-aligned in 13-26, date and time, the DOS
// folder from column 50. The date is local time, as DOS listings give it.
std::string FileLine(const DosPath& dos, int64_t size, int64_t mtime);

// Collects one volume's file lines as the members come, keeping only the running total.
class VolumeCatalogue {
 public:
  // The file line of the member, or "" when it is not catalogued.
  std::string Add(const ListedMember& member);
  int64_t total_size() const { return total_; }
  int64_t files() const { return files_; }

 private:
  ShortNameTable names_;
  int64_t total_ = 0;
  int64_t files_ = 0;
};

}  // namespace splbay::tape
