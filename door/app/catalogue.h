// The tape catalogue TAPELIST.LST: how its lines are recognised, how numbers come out of them,
// and one sequential pass over it. Every scan streams the file line by line, so memory stays the
// same whatever the size of the library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/platform/platform.h"

namespace splbay {

// "************Volume #": the first 20 characters of a volume header line.
inline constexpr std::string_view kVolumeHeaderMark = "************Volume #";

bool IsVolumeHeader(std::string_view line);
// Columns 21 to the end of a header line, without blanks at either end.
std::string VolumeNumberOf(const std::string& line);

// The bytes a size text stands for: commas and blanks dropped, then the number at the start read
// like a decimal literal (sign, digits, point, exponent E or D; the first other character ends
// it; no digits gives 0) and rounded to the nearest integer, halves to the even neighbour. The
// rounding works on the digits, exactly, so every platform gives the same size. A value outside
// the 64-bit range is an overflow error.
int64_t SizeOf(const std::string& text);
// The words of a size text (commas count as blanks) joined without separators: what SizeOf reads.
std::string JoinedSizeWords(const std::string& text);

// Columns `first` (1-based) for `count` characters of a catalogue line; shorter lines give what is
// there. The cut itself is Mid's; this name says that a catalogue column is meant.
std::string Columns(const std::string& line, int first, int count);
// Columns `first` (1-based) to the end of the line.
std::string ColumnsFrom(const std::string& line, int first);

// One pass over the catalogue, always from its first line.
struct CatalogueScan {
  std::unique_ptr<LineSource> source;
  std::string line;     // the line read last
  std::string skipped;  // the volume size line read past after a header
};

// The host path of data_dir + "TAPELIST.LST".
std::string CataloguePath();
// Opens the catalogue for a new pass; a catalogue that cannot be opened is a run-time error.
void OpenCatalogue(CatalogueScan& scan, int location);
// Reads the next line into scan.line; false at the end of the file.
bool NextCatalogueLine(CatalogueScan& scan);
// Reads the line after a header (the volume size line) into scan.skipped; false at the end.
bool SkipCatalogueLine(CatalogueScan& scan);
void CloseCatalogue(CatalogueScan& scan);

}  // namespace splbay
