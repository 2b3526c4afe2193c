#include "catalogue_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "catalogue_lines.h"
#include "volume_files.h"
#include "volume_source.h"

namespace splbay::tape {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool Put(FILE* f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

// The file lines go to a scratch file while the volume's total is summed: the header that
// carries the total comes first, and memory stays the same for any number of members.
bool WriteVolume(const VolumeFile& volume, FILE* out, std::ostream& log, std::string& error) {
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
  if (!Put(out, VolumeHeaderLines(volume.number, catalogue.total_size()))) {
    error = std::strerror(errno);
    return false;
  }
  std::rewind(body.get());
  char block[64 * 1024];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, body.get())) > 0) {
    if (std::fwrite(block, 1, n, out) != n) {
      error = std::strerror(errno);
      return false;
    }
  }
  log << "Volume #" << volume.number << " (" << volume.path << "): " << catalogue.files()
      << " files, " << SizeText(catalogue.total_size(), 64) << " bytes\n";
  return true;
}

}  // namespace

int CatalogueCommand(const std::string& volumes_folder, const std::string& output,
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
        << "such as .tar, .tar.gz, .zip, .iso; splbay-tape(1) lists them): passed over\n";
  if (volumes.empty()) {
    log << "splbay-tape: no volume files (such as 1.tar) in " << volumes_folder << "\n";
    return 2;
  }
  const bool to_stdout = output == "-";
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
  for (const VolumeFile& volume : volumes) {
    if (!WriteVolume(volume, out.get(), log, error)) {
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
  if (!to_stdout) {
    log << "Catalogue of " << volumes.size() << " volumes written to " << output << "\n";
  }
  return 0;
}

}  // namespace splbay::tape
