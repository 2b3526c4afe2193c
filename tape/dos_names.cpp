/*
 * Turns archive member paths into DOS folders and 8.3 names that are unique within each folder.
 * SplitMemberPath breaks a name into components and flags absolute, drive-lettered or ".." paths.
 * ShortNameTable::Assign walks the components, naming each long folder once and caching the
 * result, then names the leaf. ShortName keeps a name that already fits 8.3 when it is free, else
 * builds STEM~n.EXT, claiming every result in a set of folder-plus-name hashes. Names depend on
 * call order, so the same sequence of Assign calls gives the same names.
 */
#include "dos_names.h"

namespace splbay::tape {
namespace {

bool NameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '!' ||
         c == '#' || c == '$' || c == '(' || c == ')';
}

// Upper-cased, with every character DOS or the door's listings cannot take left out.
std::string Cleaned(std::string_view text) {
  std::string out;
  for (char c : UpperAscii(text))
    if (NameChar(c)) out += c;
  return out;
}

// The zero byte between the parts keeps ("AB","C") and ("A","BC") apart; only the hash is kept, so
// a different name with an equal hash counts as taken.
uint64_t Hash(const std::string& a, const std::string& b) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  for (char c : a) mix(static_cast<unsigned char>(c));
  mix(0);
  for (char c : b) mix(static_cast<unsigned char>(c));
  return h;
}

}  // namespace

MemberPath SplitMemberPath(std::string_view name) {
  MemberPath path;
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) path.outside = true;
  if (name.size() >= 2 && name[1] == ':') path.outside = true;
  size_t start = 0;
  // Using <= visits the part after a trailing separator; empty and "." parts are dropped, so
  // "a//./b/" gives {a, b}.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") path.outside = true;
    if (!part.empty() && part != ".") path.components.emplace_back(part);
    start = end + 1;
  }
  return path;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The first dot splits, so "A.B.C" has extension "B.C", whose dot fails NameChar.
bool FitsDos83(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view stem = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (stem.empty() || stem.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  int tildes = 0;
  for (std::string_view part : {stem, ext}) {
    for (char c : part) {
      if (c == '~') {
        ++tildes;
      } else if (!NameChar(c)) {
        return false;
      }
    }
  }
  return tildes <= 1;
}

bool ShortNameTable::Take(const std::string& folder, const std::string& name) {
  return used_.Insert(Hash(folder, name));
}

std::string ShortNameTable::ShortName(const std::string& folder, const std::string& long_name) {
  const std::string upper = UpperAscii(long_name);
  // Take claims the name as it tests it; a taken name falls through to the ~n forms.
  if (FitsDos83(upper) && Take(folder, upper)) return upper;
  // The last dot splits: "archive.tar.gz" gives stem ARCHIVETAR (dot dropped), cut to ARCHIV, and
  // suffix ".GZ".
  size_t dot = long_name.rfind('.');
  std::string stem = Cleaned(dot == std::string::npos ? long_name : long_name.substr(0, dot));
  std::string ext = dot == std::string::npos ? "" : Cleaned(long_name.substr(dot + 1));
  if (stem.empty()) stem = "_";
  stem.resize(std::min<size_t>(stem.size(), 6));
  ext.resize(std::min<size_t>(ext.size(), 3));
  const std::string suffix = ext.empty() ? "" : "." + ext;
  // Counted per folder, stem and suffix, so a run of alike names goes on from the last number
  // instead of retrying ~1; 0 means unseen.
  uint32_t& next = next_tail_[Hash(folder, stem + suffix)];
  if (next == 0) next = 1;
  for (;; ++next) {
    const std::string tail = "~" + std::to_string(next);
    // The stem shrinks as the tail grows: ARCHIV~1.GZ, then ARCHI~10.GZ.
    const std::string name = stem.substr(0, std::min(stem.size(), 8 - tail.size())) + tail + suffix;
    if (Take(folder, name)) {
      ++next;
      return name;
    }
  }
}

// For {"util", "a.txt"}: "util/" gets "\UTIL\", named in "\" beside its files, then "A.TXT" is
// named there; no components give "\" and an empty name.
DosPath ShortNameTable::Assign(const std::vector<std::string>& components) {
  DosPath dos{"\\", ""};
  std::string long_folder;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    long_folder += components[i];
    long_folder += '/';
    auto it = folders_.find(long_folder);
    if (it == folders_.end()) {
      std::string folder = dos.folder + ShortName(dos.folder, components[i]) + "\\";
      it = folders_.emplace(long_folder, std::move(folder)).first;
    }
    dos.folder = it->second;
  }
  if (!components.empty()) dos.name = ShortName(dos.folder, components.back());
  return dos;
}

}  // namespace splbay::tape
