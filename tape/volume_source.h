// Where a restore and the catalogue read a volume from: an archive file (7.tar) or a folder named
// by the volume number alone (7/). Either hands out its members one at a time, always in the same
// order, and the data of the current member in blocks.
//
// The order is the contract that ties a catalogue to its restores: short names (LONGNA~1.TXT,
// DUP~1.TXT) are handed out in member order, so a restore finds a catalogued name again only by
// walking the members in exactly the order the catalogue walked them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "catalogue_lines.h"
#include "volume_files.h"

namespace splbay::tape {

enum class MemberKind { kFile, kFolder, kSymlink, kOther };

// One member. `regular` (from ListedMember) says whether its data comes with it; `hardlink`, when
// set, names the earlier member this one is another name of.
struct VolumeMember : ListedMember {
  MemberKind kind = MemberKind::kFile;
  std::string hardlink;
  std::string symlink;  // a symbolic link's target
  mode_t perm = 0644;
};

// A piece of the current member's data: `length` bytes at `offset` (a sparse member skips holes).
struct DataBlock {
  const char* data = nullptr;
  size_t length = 0;
  int64_t offset = 0;
};

enum class BlockRead { kBlock, kEnd, kError };

class VolumeSource {
 public:
  virtual ~VolumeSource() = default;
  // The next member; false at the end or on an error (error() then says which).
  virtual bool Next(VolumeMember& member) = 0;
  // The next block of the member Next gave last; kError with error() set when it cannot be read.
  virtual BlockRead ReadBlock(DataBlock& block) = 0;
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// The source for a volume of the volumes folder; null with `error` set when it cannot be opened.
std::unique_ptr<VolumeSource> OpenVolume(const VolumeFile& volume, std::string& error);

}  // namespace splbay::tape
