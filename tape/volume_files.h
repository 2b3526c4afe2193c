// The volumes folder: one archive file per tape volume, named by its number and an archive ending
// (7.tar, 0007.tar.gz, 12.zip, 3.iso), or one folder named by the number alone (7/, 0012/).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace splbay::tape {

struct VolumeFile {
  std::string number;  // decimal, without leading zeros ("0" for volume 0)
  std::string path;
  bool folder = false;  // a folder of files rather than an archive file
};

// The endings of a volume file, any letter case: the archive formats (and their compressions)
// that libarchive reads. A file with any other ending (2.zip.off, 3.tar.bak, 4.tar~) is not a
// volume, so a volume is taken out of the library by renaming it.
std::span<const std::string_view> VolumeEndings();

// The volume number a file name stands for: its leading digits followed by one of the endings.
// Empty when the name is not a volume's.
std::string VolumeNumberOfName(const std::string& file_name);
// A /V= number as the door writes it, in the same form ("007" is 7); empty when not a number.
std::string NormalVolumeNumber(const std::string& text);

// Every volume file and volume folder of the folder, in number order. False with `error` set when
// the folder cannot be read or two files claim the same number. Files whose names begin with a
// number but are no volume (2.zip.off) go into `passed_over`, when given, by name.
bool ListVolumeFiles(const std::string& folder, std::vector<VolumeFile>& volumes,
                     std::string& error, std::vector<std::string>* passed_over = nullptr);

}  // namespace splbay::tape
