// Fuzzes BAYMEND's listing conversion. Beyond not crashing, every run must
// keep the promises the door relies on: only the two expected errors, CR LF
// line ends throughout, no box line in the catalogue, and never more
// catalogue lines than listing lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "convert.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::size_t CountListingLines(std::string_view listing) {
  std::size_t lines = 0;
  for (char c : listing) lines += c == '\n';
  if (!listing.empty() && listing.back() != '\n') ++lines;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view listing(reinterpret_cast<const char*>(data), size);
  std::ostringstream catalogue_stream;
  std::ostringstream screen;
  try {
    baymend::ConvertListing(listing, catalogue_stream, screen);
  } catch (const baymend::RepairError& error) {
    Require(error.number == baymend::kInputPastEnd ||
            error.number == baymend::kIllegalFunctionCall);
  }
  const std::string catalogue = catalogue_stream.str();

  Require(catalogue.empty() || catalogue.ends_with("\r\n"));
  std::size_t catalogue_lines = 0;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    if (catalogue[i] != '\n') continue;
    Require(i > line_start && catalogue[i - 1] == '\r');
    if (i - 1 > line_start) {
      char first = catalogue[line_start];
      Require(first != baymend::kSingleCorner && first != baymend::kDoubleCorner);
    }
    ++catalogue_lines;
    line_start = i + 1;
  }
  Require(catalogue_lines <= CountListingLines(listing));
  return 0;
}
