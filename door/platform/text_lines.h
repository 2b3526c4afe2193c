// Splitting DOS text into lines: CR LF or LF line ends, a ^Z (character 26) ends the text.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "door/platform/platform.h"

namespace splbay {

// No real line of any file the door reads comes near this; a longer one (a damaged file, or one
// without line ends) is cut here and the rest of it read past, so memory stays bounded.
constexpr size_t kMaxLineBytes = 64 * 1024;
// The bytes a line source asks for in one read: large enough that the system's cost per read
// vanishes beside the copying, small enough to stay in the processor's cache while it is searched.
constexpr size_t kReadBlockBytes = 1024 * 1024;

// Reads blocks from `read_block` (which returns the bytes read, 0 at the end, -1 on error) and
// hands out lines of at most kMaxLineBytes; memory stays one block (kReadBlockBytes) plus one
// capped line, whatever the file.
std::unique_ptr<LineSource> MakeLineSource(std::function<ssize_t(char*, size_t)> read_block);
std::unique_ptr<LineSource> MakeStringLineSource(std::string text);
// Joins lines with CR LF after each, the way every file the door writes ends its lines.
std::string JoinDosLines(const std::string* lines, size_t count);

}  // namespace splbay
