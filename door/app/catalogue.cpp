#include "door/app/catalogue.h"

#include <algorithm>
#include <cstdint>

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
  const DecimalLiteral lit = ScanDecimalLiteral(JoinedSizeWords(text));
  // The value is worked out on the literal's digits alone: a floating-point detour would round
  // differently wherever long double is wider or narrower (80 bits on x86-64, 128 on aarch64,
  // 64 on armhf), and a large size must give the same answer on every board.
  std::string digits = lit.whole + lit.fraction;
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  digits.erase(0, first);
  // Where the decimal point falls in `digits` once the exponent has moved it. An exponent this
  // large already carries any digit far past 64 bits (or far below one half), so it is capped.
  constexpr int64_t kExponentCap = 1'000'000'000;
  int64_t exponent = 0;
  if (!lit.exponent.empty()) {
    const bool down = lit.exponent[0] == '-';
    for (char c : lit.exponent) {
      if (c < '0' || c > '9') continue;
      exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
    }
    if (down) exponent = -exponent;
  }
  const int64_t point =
      static_cast<int64_t>(lit.whole.size()) - static_cast<int64_t>(first) + exponent;
  // The first digit is not 0, so `point` whole digits are at least 10^(point-1): past 19 digits
  // nothing fits.
  if (point > 19) SizeOverflow(text);
  uint64_t magnitude = 0;  // below 10^19, so it cannot wrap
  for (int64_t i = 0; i < point; ++i) {
    const size_t at = static_cast<size_t>(i);
    magnitude = magnitude * 10 + (at < digits.size() ? static_cast<uint64_t>(digits[at] - '0') : 0);
  }
  // The dropped part: its first digit, and whether anything after it is not 0. Halves go to
  // the even neighbour.
  if (point >= 0 && static_cast<uint64_t>(point) < digits.size()) {
    const size_t at = static_cast<size_t>(point);
    const int dropped = digits[at] - '0';
    const bool beyond_half = digits.find_first_not_of('0', at + 1) != std::string::npos;
    if (dropped > 5 || (dropped == 5 && (beyond_half || magnitude % 2 == 1))) ++magnitude;
  }
  const uint64_t limit = lit.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) SizeOverflow(text);
  return lit.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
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
