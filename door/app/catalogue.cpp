#include "door/app/catalogue.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "door/app/app_state.h"
#include "door/platform/door_error.h"
#include "door/platform/dos_path.h"
#include "door/platform/error_codes.h"
#include "door/platform/helpers.h"
#include "door/platform/platform.h"

namespace splbay {
namespace {

[[noreturn]] void SizeOverflow(const std::string& text) {
  throw DoorError{kErrOverflow, kLocSizeOf, "size out of range: " + text};
}

}  // namespace

bool IsVolumeHeader(std::string_view line) {
  return line.size() >= kVolumeHeaderMark.size() &&
         line.compare(0, kVolumeHeaderMark.size(), kVolumeHeaderMark) == 0;
}

std::string VolumeNumberOf(const std::string& line) {
  return Trim(ColumnsFrom(line, 21));
}

std::string JoinedSizeWords(const std::string& text) {
  std::string joined;
  joined.reserve(text.size());
  for (char c : text)
    if (c != ',' && c != ' ') joined += c;
  return joined;
}

int64_t SizeOf(const std::string& text) {
  DecimalLiteral lit = ScanDecimalLiteral(JoinedSizeWords(text));
  if (lit.whole.empty() && lit.fraction.empty()) return 0;
  if (lit.fraction.empty() && lit.exponent.empty()) {
    // Whole numbers are taken digit by digit so that every 64-bit size is exact.
    size_t first = lit.whole.find_first_not_of('0');
    if (first == std::string::npos) return 0;
    uint64_t limit = lit.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t value = 0;
    for (size_t i = first; i < lit.whole.size(); ++i) {
      uint64_t digit = static_cast<uint64_t>(lit.whole[i] - '0');
      if (value > (limit - digit) / 10) SizeOverflow(text);
      value = value * 10 + digit;
    }
    return lit.negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  }
  long double value = std::strtold(DecimalLiteralText(lit).c_str(), nullptr);
  long double rounded = std::nearbyintl(value);  // halves go to the even neighbour
  if (!(rounded >= -9223372036854775808.0L && rounded < 9223372036854775808.0L)) SizeOverflow(text);
  return static_cast<int64_t>(rounded);
}

std::string Columns(const std::string& line, int first, int count) {
  return Mid(line, first, count);
}

std::string ColumnsFrom(const std::string& line, int first) {
  return Mid(line, first, static_cast<int>(line.size()));
}

std::string CataloguePath() {
  return ResolveDosPath(g_app.settings.data_dir + "TAPELIST.LST");
}

void OpenCatalogue(CatalogueScan& scan, int location) {
  int err = 0;
  scan.source = g_platform.files->OpenLines(CataloguePath(), err);
  if (!scan.source) {
    throw FileError(err, location, g_app.settings.data_dir + "TAPELIST.LST");
  }
  scan.line.clear();
  scan.skipped.clear();
}

bool NextCatalogueLine(CatalogueScan& scan) {
  return scan.source && scan.source->NextLine(scan.line);
}

bool SkipCatalogueLine(CatalogueScan& scan) {
  return scan.source && scan.source->NextLine(scan.skipped);
}

void CloseCatalogue(CatalogueScan& scan) {
  scan.source.reset();
}

}  // namespace splbay
