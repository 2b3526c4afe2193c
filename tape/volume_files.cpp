/*
 * Finds the volumes in a volumes folder. A name counts as a volume when it is all digits and names
 * a directory, or when it is leading digits followed by one of the known archive endings and names
 * a regular file. Numbers drop their leading zeros, so 007 and 7 compare equal. ListVolumeFiles
 * collects every such entry, sorts them by number and rejects the folder when two entries share a
 * number.
 */
#include "volume_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace splbay::tape {

std::string NormalVolumeNumber(const std::string& text) {
  if (text.empty()) return "";
  for (char c : text)
    if (c < '0' || c > '9') return "";
  // Example: "0070" gives "70"; "000" has no non-zero digit and gives "0".
  size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}

namespace {

// One table: splbay-tape(1) lists the same endings.
constexpr std::string_view kVolumeEndings[] = {
    ".tar",     ".tar.gz",  ".tgz",      ".tar.bz2",  ".tbz", ".tbz2",  ".tar.xz", ".txz",
    ".tar.zst", ".tzst",    ".tar.lz",   ".tar.lzma", ".tlz", ".tar.Z", ".taz",    ".pax",
    ".cpio",    ".cpio.gz", ".cpio.bz2", ".cpio.xz",  ".zip", ".iso",   ".7z",
};

// Folds only ASCII letters; every other byte must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

size_t LeadingDigits(const std::string& name) {
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  return digits;
}

}  // namespace

std::span<const std::string_view> VolumeEndings() {
  return kVolumeEndings;
}

std::string VolumeNumberOfName(const std::string& file_name) {
  const size_t digits = LeadingDigits(file_name);
  if (digits == 0) return "";
  // The whole rest of the name must equal an ending: 7.tar.gz matches .tar.gz, while 7.tar.gz.bak
  // matches none.
  const std::string_view ending = std::string_view(file_name).substr(digits);
  for (std::string_view known : kVolumeEndings)
    if (EqualIgnoringCase(ending, known)) return NormalVolumeNumber(file_name.substr(0, digits));
  return "";
}

bool ListVolumeFiles(const std::string& folder, std::vector<VolumeFile>& volumes,
                     std::string& error, std::vector<std::string>* passed_over) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    error = "cannot read the volumes folder " + folder + ": " + ec.message();
    return false;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    const size_t digits = LeadingDigits(name);
    // A name made only of digits is a volume folder when it is a directory; such a name never
    // reaches the ending check below.
    if (digits > 0 && digits == name.size() && it->is_directory(ec)) {
      volumes.push_back({NormalVolumeNumber(name), it->path().string(), true});
      continue;
    }
    std::string number = VolumeNumberOfName(name);
    // Digit-led names without a known ending are recorded whether or not they are regular files.
    if (number.empty() && digits > 0 && passed_over) passed_over->push_back(name);
    if (number.empty() || !it->is_regular_file(ec)) continue;
    volumes.push_back({number, it->path().string(), false});
  }
  if (passed_over) std::sort(passed_over->begin(), passed_over->end());
  std::sort(volumes.begin(), volumes.end(), [](const VolumeFile& a, const VolumeFile& b) {
    // With leading zeros gone, a shorter number is a smaller one, so this gives numeric order: "9"
    // before "10". The path breaks ties, which puts duplicates side by side.
    if (a.number.size() != b.number.size()) return a.number.size() < b.number.size();
    if (a.number != b.number) return a.number < b.number;
    return a.path < b.path;
  });
  // Adjacent equal numbers mean two entries claim one volume, e.g. 7.tar and 0007.zip.
  for (size_t i = 1; i < volumes.size(); ++i) {
    if (volumes[i].number == volumes[i - 1].number) {
      error = "two files for volume #" + volumes[i].number + ": " + volumes[i - 1].path + " and " +
              volumes[i].path;
      return false;
    }
  }
  return true;
}

}  // namespace splbay::tape
