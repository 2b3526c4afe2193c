/*
 * Loads the configuration file whole into lines, noting whether it ends lines in LF alone.
 */
#include "door/session/configuration.h"

#include <cerrno>
#include <memory>

#include "door/platform/door_error.h"
#include "door/platform/platform.h"
#include "door/platform/text_lines.h"

namespace splbay {

// A single CR LF anywhere makes this false, and so does text with no LF at all.
bool EndsLinesWithLfAlone(const std::string& text) {
  return text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos;
}

Configuration ReadConfiguration(const std::string& host_path, const std::string& dos_name,
                                const std::string& name, int location) {
  std::string bytes;
  // An empty host path fails like a missing file, with ENOENT.
  const int err = host_path.empty() ? ENOENT : g_platform.files->ReadAll(host_path, bytes);
  if (err != 0) throw FileError(err, location, dos_name);
  Configuration config;
  config.name = name;
  // Taken before the bytes are moved into the line source.
  config.lf_alone = EndsLinesWithLfAlone(bytes);
  std::unique_ptr<LineSource> lines = MakeStringLineSource(std::move(bytes));
  std::string line;
  while (lines->NextLine(line)) config.lines.push_back(line);
  return config;
}

}  // namespace splbay
