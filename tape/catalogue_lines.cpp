/*
 * Builds the catalogue text of one volume: two header lines and one fixed-column file line per
 * member. VolumeCatalogue::Add skips members IsCatalogued refuses, takes a DOS name from its
 * ShortNameTable, adds the size to a running total and returns the FileLine text. Names depend on
 * the order members reach Add, so a restore must walk them in the same order.
 */
#include "catalogue_lines.h"

#include <ctime>
#include <limits>

#include "door/app/catalogue_columns.h"

namespace splbay::tape {
namespace {

constexpr size_t kNameWidth = kCatalogueNameWidth;
constexpr size_t kSizeWidth = kCatalogueSizeWidth;
constexpr size_t kFolderColumn = kCatalogueFolderColumn;
static_assert(kCatalogueNameColumn == 1 && kCatalogueSizeColumn == 1 + kNameWidth,
              "a file line is name, size, date and time, folder: in that order, no gaps");

std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that starts a group of three counted from the right: for
    // 1234567 (7 digits) that is before i=1 and i=4, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string TwoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

bool IsCatalogued(const ListedMember& member, const MemberPath& path) {
  return member.regular && !path.outside && !path.components.empty();
}

std::string SizeText(int64_t size, size_t width) {
  // A negative size is shown as 0.
  uint64_t value = size < 0 ? 0 : static_cast<uint64_t>(size);
  std::string text = Grouped(value);
  // Falls back from grouped text to bare digits, then to all nines.
  if (text.size() > width) text = std::to_string(value);
  if (text.size() > width) text = std::string(width, '9');
  return text;
}

std::string VolumeHeaderLines(const std::string& number, int64_t total_size) {
  return "************Volume #" + number + "\r\n************" +
         SizeText(total_size, std::numeric_limits<size_t>::max()) + "\r\n";
}

std::string FileLine(const DosPath& dos, int64_t size, int64_t mtime) {
  std::string line = dos.name;
  line.resize(kNameWidth, ' ');
  line += PadLeft(SizeText(size, kSizeWidth), kSizeWidth);
  std::tm tm{};
  time_t t = static_cast<time_t>(mtime);
  // A time that time_t cannot hold, or that localtime_r rejects, is shown as 01-01-80 12:00a.
  if (static_cast<int64_t>(t) != mtime || !localtime_r(&t, &tm)) {
    tm = std::tm{};
    tm.tm_year = 80;
    tm.tm_mday = 1;
  }
  int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  line += "  " + TwoDigits(tm.tm_mon + 1) + "-" + TwoDigits(tm.tm_mday) + "-" +
          TwoDigits(((tm.tm_year % 100) + 100) % 100);
  line += PadLeft(
      std::to_string(hour12) + ":" + TwoDigits(tm.tm_min) + (tm.tm_hour < 12 ? "a" : "p"), 9);
  // Pads or cuts the line so the folder always starts at kFolderColumn.
  line.resize(kFolderColumn - 1, ' ');
  return line + dos.folder + "\r\n";
}

std::string VolumeCatalogue::Add(const ListedMember& member) {
  MemberPath path = SplitMemberPath(member.name);
  if (!IsCatalogued(member, path)) return "";
  DosPath dos = names_.Assign(path.components);
  int64_t size = member.size < 0 ? 0 : member.size;
  // The total stops at the int64_t maximum instead of overflowing.
  total_ = size > std::numeric_limits<int64_t>::max() - total_ ? std::numeric_limits<int64_t>::max()
                                                               : total_ + size;
  ++files_;
  return FileLine(dos, size, member.mtime);
}

}  // namespace splbay::tape
