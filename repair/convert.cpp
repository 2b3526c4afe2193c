#include "convert.h"

#include <cstddef>
#include <string_view>

namespace baymend {
namespace {

// Lines in a box after its corner line; they are counted, never inspected.
constexpr int kSingleFrameRest = 11;
constexpr int kDoubleFrameRest = 9;
// Lines after a volume line that belong to the box footer and are dropped.
constexpr int kVolumeTrailer = 3;

constexpr std::string_view kStars = "************";
constexpr std::string_view kDirMark = "<DIR>";
constexpr std::size_t kDirColumn = 19;   // column 20, zero-based
constexpr std::size_t kNameWidth = 15;   // volume name: columns 1 to 15
constexpr std::size_t kSizeColumn = 59;  // volume size: column 60 to the end
constexpr std::size_t kShortestVolume = 58;

// Reads the listing the way a sequential text file is read: a line ends at
// LF, one CR right before it belongs to the line end, and a last line without
// a line end is still a line. Reading when nothing is left is error 62.
class ListingReader {
 public:
  explicit ListingReader(std::string_view listing) : rest_(listing) {}

  bool AtEnd() const { return rest_.empty(); }

  std::string_view ReadLine() {
    if (rest_.empty()) throw RepairError{kInputPastEnd};
    std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view rest_;
};

// Blanks only, the way the catalogue's own trimming works: tabs stay.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

void WriteCatalogueLine(std::ostream& catalogue, std::string_view head, std::string_view tail) {
  catalogue << head << tail << "\r\n";
}

void ShowLine(std::ostream& screen, std::string_view line) {
  screen << line << '\n';
}

bool IsDirectoryEntry(std::string_view line) {
  return line.size() >= kDirColumn + kDirMark.size() &&
         line.substr(kDirColumn, kDirMark.size()) == kDirMark;
}

void ShowFrameLines(ListingReader& reader, std::ostream& screen, int count) {
  for (int i = 0; i < count; ++i) ShowLine(screen, reader.ReadLine());
}

// The line after a double box names the volume and gives its size; it turns
// into the catalogue's volume header line and volume size line.
void ConvertVolumeLine(std::string_view volume, std::ostream& catalogue, std::ostream& screen) {
  std::string_view name = volume.substr(0, kNameWidth);
  ShowLine(screen, name);
  WriteCatalogueLine(catalogue, kStars, TrimBlanks(name));
  // The size text is taken with a length of (line length - 58). A line
  // shorter than that is not a volume line the tape software writes; the
  // repair stops with an illegal function call instead of writing a volume
  // without its size.
  if (volume.size() < kShortestVolume) throw RepairError{kIllegalFunctionCall};
  std::string_view size = volume.size() > kSizeColumn ? volume.substr(kSizeColumn) : "";
  WriteCatalogueLine(catalogue, kStars, TrimBlanks(size));
}

}  // namespace

void ConvertListing(std::string_view listing, std::ostream& catalogue, std::ostream& screen) {
  ListingReader reader(listing);
  while (!reader.AtEnd()) {
    std::string_view line = reader.ReadLine();
    // Only one blank line is skipped: whatever follows it is taken as it is,
    // so two blank lines in a row leave one.
    if (line.empty()) line = reader.ReadLine();

    if (!line.empty() && line.front() == kSingleCorner) {
      ShowLine(screen, line);
      ShowFrameLines(reader, screen, kSingleFrameRest);
      continue;
    }
    if (!line.empty() && line.front() == kDoubleCorner) {
      ShowLine(screen, line);
      ShowFrameLines(reader, screen, kDoubleFrameRest);
      ConvertVolumeLine(reader.ReadLine(), catalogue, screen);
      for (int i = 0; i < kVolumeTrailer; ++i) reader.ReadLine();
      continue;
    }
    if (IsDirectoryEntry(line)) continue;
    WriteCatalogueLine(catalogue, line, "");
  }
}

}  // namespace baymend
