#include "volume_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace splbay::tape {

std::string NormalVolumeNumber(const std::string& text) {
  if (text.empty()) return "";
  for (char c : text)
    if (c < '0' || c > '9') return "";
  size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}

std::string VolumeNumberOfName(const std::string& file_name) {
  size_t digits = 0;
  while (digits < file_name.size() && file_name[digits] >= '0' && file_name[digits] <= '9')
    ++digits;
  if (digits == 0 || (digits < file_name.size() && file_name[digits] != '.')) return "";
  return NormalVolumeNumber(file_name.substr(0, digits));
}

bool ListVolumeFiles(const std::string& folder, std::vector<VolumeFile>& volumes,
                     std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    error = "cannot read the volumes folder " + folder + ": " + ec.message();
    return false;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string number = VolumeNumberOfName(it->path().filename().string());
    if (number.empty() || !it->is_regular_file(ec)) continue;
    volumes.push_back({number, it->path().string()});
  }
  std::sort(volumes.begin(), volumes.end(), [](const VolumeFile& a, const VolumeFile& b) {
    if (a.number.size() != b.number.size()) return a.number.size() < b.number.size();
    if (a.number != b.number) return a.number < b.number;
    return a.path < b.path;
  });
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
