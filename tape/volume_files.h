// The volumes folder: one archive file per tape volume, named by its number (7.tar,
// 0007.tar.gz, 12.zip, 3.iso).
#pragma once

#include <string>
#include <vector>

namespace splbay::tape {

struct VolumeFile {
  std::string number;  // decimal, without leading zeros ("0" for volume 0)
  std::string path;
};

// The volume number a file name stands for: its leading digits, followed by nothing or a dot.
// Empty when the name is not a volume's.
std::string VolumeNumberOfName(const std::string& file_name);
// A /V= number as the door writes it, in the same form ("007" is 7); empty when not a number.
std::string NormalVolumeNumber(const std::string& text);

// Every volume file of the folder, in number order. False with `error` set when the folder
// cannot be read or two files claim the same number.
bool ListVolumeFiles(const std::string& folder, std::vector<VolumeFile>& volumes,
                     std::string& error);

}  // namespace splbay::tape
