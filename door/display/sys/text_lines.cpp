/*
 * Splits a stream of byte blocks into text lines. BlockLineSource pulls blocks through a read
 * function into a 64 KiB buffer and returns one line per NextLine call. The newline and one
 * trailing carriage return are dropped, and a Ctrl-Z (byte 26) ends the data for good.
 * MakeStringLineSource feeds the same reader from a string held in memory.
 */
#include "door/display/sys/text_lines.h"

#include <algorithm>
#include <cstring>

namespace splbay {
namespace {

class BlockLineSource : public LineSource {
 public:
  explicit BlockLineSource(std::function<ssize_t(char*, size_t)> read_block)
      : read_block_(std::move(read_block)) {}

  bool NextLine(std::string& line) override {
    line.clear();
    bool any = false;
    bool cut = false;  // the line reached the cap: the rest of it is read past
    for (;;) {
      if (pos_ == len_) {
        if (done_ || !Fill()) return any;
      }
      const char* start = buf_ + pos_;
      const char* end = buf_ + len_;
      const char* nl = static_cast<const char*>(std::memchr(start, '\n', end - start));
      // Ctrl-Z is searched for only before the next newline, so an earlier newline still ends the
      // line first.
      const char* eof = static_cast<const char*>(std::memchr(start, 26, (nl ? nl : end) - start));
      const char* stop = eof ? eof : nl ? nl : end;
      if (!cut) {
        // A line longer than kMaxLineBytes keeps only its first kMaxLineBytes bytes, and the rest
        // up to the newline is skipped.
        size_t take = std::min(static_cast<size_t>(stop - start), kMaxLineBytes - line.size());
        line.append(start, take);
        cut = line.size() == kMaxLineBytes && start + take < stop;
      }
      if (eof) {
        done_ = true;
        pos_ = len_;
        StripCr(line);
        // "AB" followed by Ctrl-Z returns "AB" and true. A Ctrl-Z at the very start of a line
        // returns false, unless part of that line came from an earlier block.
        return any || !line.empty();
      }
      if (nl) {
        pos_ = static_cast<size_t>(nl - buf_) + 1;
        StripCr(line);
        return true;
      }
      // With no newline in this block, the line continues into the next one. any ensures an
      // unterminated last line is still returned at end of data.
      any = true;
      pos_ = len_;
    }
  }

 private:
  static void StripCr(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  bool Fill() {
    ssize_t n = read_block_(buf_, sizeof buf_);
    // End of data (0) and a read error (negative) both end the source for good.
    if (n <= 0) {
      done_ = true;
      return false;
    }
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    return true;
  }

  std::function<ssize_t(char*, size_t)> read_block_;
  char buf_[65536];
  size_t pos_ = 0;
  size_t len_ = 0;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<LineSource> MakeLineSource(std::function<ssize_t(char*, size_t)> read_block) {
  return std::make_unique<BlockLineSource>(std::move(read_block));
}

std::unique_ptr<LineSource> MakeStringLineSource(std::string text) {
  auto data = std::make_shared<std::string>(std::move(text));
  auto offset = std::make_shared<size_t>(0);
  return MakeLineSource([data, offset](char* out, size_t room) -> ssize_t {
    // The data and offset are shared, so copies of the lambda advance together. It gives at most
    // room bytes per call, and 0 once the string is used up.
    size_t n = std::min(room, data->size() - *offset);
    std::memcpy(out, data->data() + *offset, n);
    *offset += n;
    return static_cast<ssize_t>(n);
  });
}

std::string JoinDosLines(const std::string* lines, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += lines[i];
    out += "\r\n";
  }
  return out;
}

}  // namespace splbay
