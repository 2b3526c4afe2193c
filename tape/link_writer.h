// Folders and symbolic links of a whole-volume restore, made by libarchive's disk writer with
// relative names below the restore folder (the current folder), so that its checks of every path
// component (no "..", no absolute name, no symbolic link on the way) apply from the folder down.
// Files and hard links are not made here: the restore writes them itself, every write checked.
#pragma once

#include <archive.h>

#include <string>

#include "volume_source.h"

namespace splbay::tape {

class LinkWriter {
 public:
  LinkWriter();
  ~LinkWriter();
  LinkWriter(const LinkWriter&) = delete;
  LinkWriter& operator=(const LinkWriter&) = delete;

  // Makes the folder or symbolic link `member` as `name`; empty when done, else why not.
  std::string Write(const VolumeMember& member, const std::string& name);
  // Gives the folders their times, now that everything inside them is written.
  void Finish();

 private:
  archive* disk_;
  bool finished_ = false;
};

}  // namespace splbay::tape
