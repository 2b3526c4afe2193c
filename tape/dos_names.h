// DOS names for archive members: the member's path split into safe components, and the 8.3
// short names under which the catalogue lists it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "flat_hash.h"

namespace splbay::tape {

struct MemberPath {
  std::vector<std::string> components;  // without empty and "." parts
  bool outside = false;                 // absolute, a drive, or a ".." part: never written
};

// Splits a member name at / and \ .
MemberPath SplitMemberPath(std::string_view name);

// ASCII letters upper-cased, every other byte kept.
std::string UpperAscii(std::string_view text);

// A name that DOS takes as it is: 1 to 8 characters, optionally a dot and 1 to 3 more, from
// letters, digits and _ - ! # $ ( ), with at most one ~ (which the door shows as it is).
bool FitsDos83(std::string_view name);

struct DosPath {
  std::string folder;  // \ at both ends: "\" for the top, "\UTIL\" below it
  std::string name;    // NAME.EXT
};

// Gives every member a DOS path whose components are 8.3 names unique within their folder.
// Deterministic: the same members in the same order get the same names, which is how a restore
// finds the member behind a catalogue name. Memory grows with the members named (a hash each)
// and the folders, never with their data.
class ShortNameTable {
 public:
  DosPath Assign(const std::vector<std::string>& components);

 private:
  std::string ShortName(const std::string& folder, const std::string& long_name);
  bool Take(const std::string& folder, const std::string& name);

  std::unordered_map<std::string, std::string> folders_;  // long folder path -> DOS folder
  FlatHashSet used_;                                      // hashes of DOS folder + name
  FlatHashMap next_tail_;  // hashes of DOS folder + stem -> the next ~n to try
};

}  // namespace splbay::tape
