#include "catalogue_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "catalogue_lines.h"
#include "catalogue_state.h"
#include "fnv_hash.h"
#include "volume_files.h"
#include "volume_source.h"
#include "volume_stamp.h"

namespace splbay::tape {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The new catalogue as it is written: where each volume's lines start, and the hash of it all.
struct CatalogueOut {
  FILE* file;
  int64_t size = 0;
  FnvHash hash;
};

bool Put(CatalogueOut& out, const char* data, size_t n) {
  out.hash.Add(data, n);
  out.size += static_cast<int64_t>(n);
  return std::fwrite(data, 1, n, out.file) == n;
}

bool Put(FILE* f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

// The last run's catalogue, when its state says which of its lines belong to which volume.
struct Previous {
  CatalogueState state;
  std::map<std::string, CataloguedVolume> volumes;  // by number
  int fd = -1;
  ~Previous() {
    if (fd >= 0) close(fd);
  }
};

// The state and the catalogue of the last run, if they belong together, to this volumes folder
// and to the time zone `zone`; else nothing, and `why` says why when there was a state to refuse.
std::unique_ptr<Previous> LoadPrevious(const std::string& volumes_folder, const std::string& output,
                                       uint64_t zone, std::string& why) {
  auto previous = std::make_unique<Previous>();
  if (access(StatePath(output).c_str(), F_OK) != 0) return nullptr;
  if (!ReadCatalogueState(StatePath(output), previous->state, why)) return nullptr;
  const CatalogueState& state = previous->state;
  if (state.folder != VolumesFolderStamp(volumes_folder)) {
    why = StatePath(output) + " is of another volumes folder";
    return nullptr;
  }
  if (state.zone != zone) {
    why = "the time zone is not the one of the last catalogue";
    return nullptr;
  }
  previous->fd = open(output.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (previous->fd < 0 || fstat(previous->fd, &st) != 0 || st.st_size != state.catalogue_size) {
    why = output + " is not the catalogue the last run wrote";
    return nullptr;
  }
  FnvHash hash;
  char block[64 * 1024];
  ssize_t n;
  while ((n = read(previous->fd, block, sizeof block)) > 0) hash.Add(block, static_cast<size_t>(n));
  if (n < 0 || hash.value != state.catalogue_hash) {
    why = output + " is not the catalogue the last run wrote";
    return nullptr;
  }
  for (const CataloguedVolume& v : state.volumes) previous->volumes[v.number] = v;
  return previous;
}

// The volume's lines as the last run wrote them; false when they cannot be read.
bool CopyVolume(const Previous& previous, const CataloguedVolume& from, CatalogueOut& out,
                std::string& error) {
  char block[64 * 1024];
  for (int64_t done = 0; done < from.length;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(sizeof block, from.length - done));
    ssize_t n = pread(previous.fd, block, want, from.offset + done);
    if (n <= 0) {
      error = std::string("the last catalogue: ") + (n < 0 ? std::strerror(errno) : "cut short");
      return false;
    }
    if (!Put(out, block, static_cast<size_t>(n))) {
      error = std::strerror(errno);
      return false;
    }
    done += n;
  }
  return true;
}

// The file lines go to a scratch file while the volume's total is summed: the header that
// carries the total comes first, and memory stays the same for any number of members.
bool ReadVolume(const VolumeFile& volume, CatalogueOut& out, CataloguedVolume& entry,
                std::string& error) {
  std::unique_ptr<VolumeSource> source = OpenVolume(volume, error);
  if (!source) return false;
  File body(std::tmpfile());
  if (!body) {
    error = std::string("no scratch file: ") + std::strerror(errno);
    return false;
  }
  VolumeCatalogue catalogue;
  VolumeMember member;
  while (source->Next(member)) {
    if (!Put(body.get(), catalogue.Add(member))) {
      error = std::string("scratch file: ") + std::strerror(errno);
      return false;
    }
  }
  if (!source->error().empty()) {
    error = volume.path + ": " + source->error();
    return false;
  }
  const std::string header = VolumeHeaderLines(volume.number, catalogue.total_size());
  if (!Put(out, header.data(), header.size())) {
    error = std::strerror(errno);
    return false;
  }
  std::rewind(body.get());
  char block[64 * 1024];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, body.get())) > 0) {
    if (!Put(out, block, n)) {
      error = std::strerror(errno);
      return false;
    }
  }
  entry.files = catalogue.files();
  entry.total = catalogue.total_size();
  return true;
}

// One volume's lines, copied when the last run read the volume as it is now, else read.
bool WriteVolume(const VolumeFile& volume, const Previous* previous, CatalogueOut& out,
                 CatalogueState& state, std::ostream& log, std::string& error) {
  CataloguedVolume entry;
  entry.number = volume.number;
  entry.offset = out.size;
  // Taken before the volume is read: a volume that changes while it is read is read again next
  // time.
  const bool stamped = VolumeStamp(volume, entry.stamp);
  const CataloguedVolume* before = nullptr;
  if (previous && stamped) {
    auto it = previous->volumes.find(volume.number);
    if (it != previous->volumes.end() && it->second.stamp == entry.stamp) before = &it->second;
  }
  if (before) {
    if (!CopyVolume(*previous, *before, out, error)) return false;
    entry.files = before->files;
    entry.total = before->total;
  } else if (!ReadVolume(volume, out, entry, error)) {
    return false;
  }
  entry.length = out.size - entry.offset;
  if (stamped) state.volumes.push_back(entry);
  // One write a line: the log is unbuffered standard error.
  log << ("Volume #" + volume.number + " (" + volume.path + "): " + std::to_string(entry.files) +
          " files, " + SizeText(entry.total, 64) + " bytes" + (before ? ", unchanged" : "") + "\n");
  return true;
}

}  // namespace

int CatalogueCommand(const std::string& volumes_folder, const std::string& output, bool full,
                     std::ostream& log) {
  std::vector<VolumeFile> volumes;
  std::string error;
  std::vector<std::string> passed_over;
  if (!ListVolumeFiles(volumes_folder, volumes, error, &passed_over)) {
    log << "splbay-tape: " << error << "\n";
    return 2;
  }
  // A volume renamed aside (2.zip.off) is out of the library on purpose or by a slip: say which.
  for (const std::string& name : passed_over)
    log << "splbay-tape: " << name << " is not a volume (a volume is N plus an archive ending "
        << "such as .tar, .tar.gz, .zip, .iso, or a folder named N; splbay-tape(1) lists them): "
        << "passed over\n";
  if (volumes.empty()) {
    log << "splbay-tape: no volume files (such as 1.tar) in " << volumes_folder << "\n";
    return 2;
  }
  const bool to_stdout = output == "-";
  const uint64_t zone = TimeZoneStamp();
  std::unique_ptr<Previous> previous;
  if (!to_stdout && !full) {
    std::string why;
    previous = LoadPrevious(volumes_folder, output, zone, why);
    if (!previous && !why.empty()) log << "splbay-tape: reading every volume: " << why << "\n";
  }
  std::string scratch;
  File out;
  if (to_stdout) {
    out.reset(fdopen(dup(1), "wb"));
  } else {
    scratch = output + ".XXXXXX";
    int fd = mkstemp(scratch.data());
    if (fd >= 0) {
      fchmod(fd, 0644);  // readable by the door like any catalogue, not private as mkstemp makes it
      out.reset(fdopen(fd, "wb"));
    }
  }
  if (!out) {
    log << "splbay-tape: cannot write " << output << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  CatalogueState state;
  state.folder = VolumesFolderStamp(volumes_folder);
  state.zone = zone;
  CatalogueOut catalogue{out.get(), 0, {}};
  for (const VolumeFile& volume : volumes) {
    if (!WriteVolume(volume, previous.get(), catalogue, state, log, error)) {
      log << "splbay-tape: " << error << "\n";
      out.reset();
      if (!to_stdout) std::remove(scratch.c_str());
      return 2;
    }
  }
  bool written = std::fflush(out.get()) == 0 && (to_stdout || fsync(fileno(out.get())) == 0);
  written = std::fclose(out.release()) == 0 && written;
  if (!written || (!to_stdout && std::rename(scratch.c_str(), output.c_str()) != 0)) {
    log << "splbay-tape: cannot write " << output << ": " << std::strerror(errno) << "\n";
    if (!to_stdout) std::remove(scratch.c_str());
    return 2;
  }
  if (to_stdout) return 0;
  state.catalogue_size = catalogue.size;
  state.catalogue_hash = catalogue.hash.value;
  // The catalogue is whole without it: the next run then reads every volume again.
  if (!WriteCatalogueState(StatePath(output), state, error))
    log << "splbay-tape: " << error << " (the next catalogue reads every volume again)\n";
  log << "Catalogue of " << volumes.size() << " volumes written to " << output << "\n";
  return 0;
}

}  // namespace splbay::tape
