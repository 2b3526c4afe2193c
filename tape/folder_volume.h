// A volume that is a folder named by its number (/srv/tapes/7/): its files, folders and links are
// the members, in name order (byte by byte), each folder before what it holds. Nothing inside is
// followed: a symbolic link is a link member, never the file or folder it points to, and data is
// read only from the very file that was listed.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "volume_source.h"

namespace splbay::tape {

class FolderVolume : public VolumeSource {
 public:
  FolderVolume() = default;
  ~FolderVolume() override;
  FolderVolume(const FolderVolume&) = delete;
  FolderVolume& operator=(const FolderVolume&) = delete;

  bool Open(const std::string& path);
  bool Next(VolumeMember& member) override;
  BlockRead ReadBlock(DataBlock& block) override;

 private:
  struct Level {
    int fd = -1;
    std::string prefix;  // the member name of this folder with a / after it; "" at the top
    std::vector<std::string> names;
    size_t next = 0;
  };
  bool Enter(int fd, const std::string& prefix);
  void CloseData();

  std::string path_;
  std::vector<Level> levels_;
  // A file with more than one name: the member name it was listed under first.
  std::map<std::pair<dev_t, ino_t>, std::string> first_names_;
  // The file Next gave last, when it has data: opened on the first ReadBlock.
  int data_dir_ = -1;
  std::string data_leaf_;
  dev_t data_dev_ = 0;
  ino_t data_ino_ = 0;
  timespec data_ctime_{};
  int64_t data_size_ = 0;
  int data_fd_ = -1;
  int64_t data_offset_ = 0;
  std::vector<char> buffer_;
};

}  // namespace splbay::tape
