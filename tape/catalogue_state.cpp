#include "catalogue_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "fnv_hash.h"

namespace splbay::tape {
namespace {

constexpr const char* kFirstLine = "splbay-tape catalogue state 1";

// The text of the state without its last line, which is the hash of this text: a file cut short
// or edited by hand is not taken for the truth.
std::string Body(const CatalogueState& state) {
  std::ostringstream text;
  text << kFirstLine << "\n"
       << "folder " << state.folder << "\n"
       << "zone " << state.zone << "\n"
       << "catalogue " << state.catalogue_size << " " << state.catalogue_hash << "\n";
  for (const CataloguedVolume& v : state.volumes)
    text << "volume " << v.number << " " << v.stamp << " " << v.offset << " " << v.length << " "
         << v.files << " " << v.total << "\n";
  return text.str();
}

std::string Seal(const std::string& body) {
  FnvHash h;
  h.Add(body);
  return "end " + std::to_string(h.value) + "\n";
}

}  // namespace

std::string StatePath(const std::string& output) {
  return output + ".stamps";
}

bool ReadCatalogueState(const std::string& path, CatalogueState& state, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "no " + path;
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t last = text.rfind("end ");
  if (last == std::string::npos || text.substr(last) != Seal(text.substr(0, last))) {
    why = path + " is damaged";
    return false;
  }
  std::istringstream lines(text.substr(0, last));
  std::string line, word;
  state = CatalogueState{};
  bool ok = std::getline(lines, line) && line == kFirstLine;
  ok = ok && (lines >> word >> state.folder) && word == "folder";
  ok = ok && (lines >> word >> state.zone) && word == "zone";
  ok = ok && (lines >> word >> state.catalogue_size >> state.catalogue_hash) && word == "catalogue";
  while (ok && lines >> word) {
    CataloguedVolume v;
    ok = word == "volume" &&
         static_cast<bool>(lines >> v.number >> v.stamp >> v.offset >> v.length >> v.files >>
                           v.total) &&
         v.offset >= 0 && v.length >= 0 && v.offset <= state.catalogue_size - v.length;
    if (ok) state.volumes.push_back(v);
  }
  if (!ok) why = path + " is damaged";
  return ok;
}

bool WriteCatalogueState(const std::string& path, const CatalogueState& state, std::string& error) {
  const std::string body = Body(state);
  const std::string text = body + Seal(body);
  std::string scratch = path + ".XXXXXX";
  int fd = mkstemp(scratch.data());
  bool written = fd >= 0;
  if (written) {
    fchmod(fd, 0644);
    // Not flushed to disk: a file that a crash leaves torn fails its seal, and the next run reads
    // every volume, which is all the file spares.
    written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    written = close(fd) == 0 && written;
    written = written && std::rename(scratch.c_str(), path.c_str()) == 0;
  }
  if (!written) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    if (fd >= 0) std::remove(scratch.c_str());
  }
  return written;
}

}  // namespace splbay::tape
