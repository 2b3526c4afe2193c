// Fuzzes splbay-tape's catalogue writer over arbitrary archive listings. Beyond not crashing,
// every catalogue must keep what the door and RESTORE rely on: CR LF lines only, the two header
// lines, 8.3 names in columns 1-12, the DOS folder from column 50, names unique within their
// folder, the size line equal to the files' total, and every catalogue name leading back to its
// own member.
//
// Input: records of [name length][name bytes][flags][size, 4 bytes][time, 4 bytes]; flags bit 0
// makes the member a directory or link rather than a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_lines.h"
#include "dos_names.h"
#include "tests/tape/catalogue_text.h"

namespace {

using splbay::tape::ListedMember;

void Require(bool condition) {
  if (!condition) std::abort();
}

uint32_t Word32(const std::uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::vector<ListedMember> Listing(const std::uint8_t* data, std::size_t size) {
  std::vector<ListedMember> listing;
  std::size_t i = 0;
  while (i < size) {
    std::size_t length = data[i++];
    if (i + length + 9 > size) break;
    ListedMember m;
    m.name.assign(reinterpret_cast<const char*>(data + i), length);
    i += length;
    m.regular = (data[i] & 1) == 0;
    m.size = static_cast<int64_t>(Word32(data + i + 1)) << (data[i] >> 1 & 31);
    m.mtime = static_cast<int32_t>(Word32(data + i + 5));
    i += 9;
    listing.push_back(m);
  }
  return listing;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    Require(end != std::string::npos);
    lines.push_back(text.substr(start, end - start));
    Require(lines.back().find_first_of("\r\n") == std::string::npos);
    start = end + 2;
  }
  return lines;
}

bool FolderFits(const std::string& folder) {
  if (folder.size() < 1 || folder.front() != '\\' || folder.back() != '\\') return false;
  std::size_t start = 1;
  while (start < folder.size()) {
    std::size_t end = folder.find('\\', start);
    if (!splbay::tape::FitsDos83(folder.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<ListedMember> listing = Listing(data, size);
  const std::string text = splbay::tape::CatalogueText("7", listing);
  const std::vector<std::string> lines = Lines(text);
  Require(lines.size() >= 2);
  Require(lines[0] == "************Volume #7");
  Require(lines[1].rfind("************", 0) == 0);

  // Every catalogued member, in order, with the DOS path a restore would give it.
  splbay::tape::ShortNameTable names;
  std::vector<std::string> keys;
  int64_t total = 0;
  for (const ListedMember& m : listing) {
    splbay::tape::MemberPath path = splbay::tape::SplitMemberPath(m.name);
    if (!splbay::tape::IsCatalogued(m, path)) continue;
    splbay::tape::DosPath dos = names.Assign(path.components);
    keys.push_back(dos.folder + dos.name);
    total = m.size > INT64_MAX - total ? INT64_MAX : total + m.size;
  }
  Require(lines.size() == keys.size() + 2);
  Require(lines[1] == "************" + splbay::tape::SizeText(total, 64));

  std::set<std::string> seen;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& line = lines[i + 2];
    Require(line.size() > 49);
    std::string name = line.substr(0, 12);
    name.erase(name.find_last_not_of(' ') + 1);
    Require(splbay::tape::FitsDos83(name));
    Require(line.compare(0, 20, "************Volume #") != 0);
    const std::string folder = line.substr(49);
    Require(FolderFits(folder));
    // The same name, found again by RESTORE, is this member and no other.
    Require(folder + name == keys[i]);
    Require(seen.insert(folder + name).second);
  }
  return 0;
}
