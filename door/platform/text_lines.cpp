#include "door/platform/text_lines.h"

#include <algorithm>
#include <cstring>

namespace splbay {
namespace {

// The stretch of text whose bytes are counted to choose the needle's rarest byte.
constexpr size_t kRareSampleBytes = 64 * 1024;

// The last `c` among the `n` bytes at `p`, or null (memrchr is not on every system).
const char* LastByte(const char* p, char c, size_t n) {
  const size_t at = std::string_view(p, n).rfind(c);
  return at == std::string_view::npos ? nullptr : p + at;
}

class BlockLineSource : public LineSource {
 public:
  explicit BlockLineSource(std::function<ssize_t(char*, size_t)> read_block)
      : read_block_(std::move(read_block)) {}

  // The catalogue search runs through here: instead of cutting every line out of the block, it
  // looks for the needle over the whole lines the block holds (memchr runs at memory speed) and
  // cuts out only the lines where it is, and the one marked line before them that the caller
  // needs (the volume header).
  bool NextLineLike(std::string& line, std::string_view needle, size_t field,
                    std::string_view mark) override {
    for (;;) {
      if (generation_ != scanned_generation_) Survey();
      if (pos_ < whole_end_) {
        size_t at = NextCandidate(needle, field, mark);
        if (at < whole_end_) {
          pos_ = at;
          return NextLine(line);
        }
        pos_ = whole_end_;  // none of the whole lines buffered is wanted
      }
      // No whole line left in the buffer: keep the rest of it and read more behind it. At the end
      // of the text, after a ^Z or when one line fills the buffer, the lines come one by one.
      if (pos_ >= text_end_ || !ReadMore()) {
        if (!NextLine(line)) return false;
        return true;
      }
    }
  }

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
      const char* eof = static_cast<const char*>(std::memchr(start, 26, (nl ? nl : end) - start));
      const char* stop = eof ? eof : nl ? nl : end;
      if (!cut) {
        size_t take = std::min(static_cast<size_t>(stop - start), kMaxLineBytes - line.size());
        line.append(start, take);
        cut = line.size() == kMaxLineBytes && start + take < stop;
      }
      if (eof) {
        done_ = true;
        pos_ = len_;
        StripCr(line);
        return any || !line.empty();
      }
      if (nl) {
        pos_ = static_cast<size_t>(nl - buf_) + 1;
        StripCr(line);
        return true;
      }
      any = true;
      pos_ = len_;
    }
  }

 private:
  // Where the text of the buffer ends (a ^Z, else the bytes read) and where its last whole line
  // ends; the cached header position is void after any change of the buffer.
  void Survey() {
    scanned_generation_ = generation_;
    const void* zed = std::memchr(buf_, 26, len_);
    text_end_ = zed ? static_cast<size_t>(static_cast<const char*>(zed) - buf_) : len_;
    whole_end_ = pos_;
    if (text_end_ > pos_) {
      const char* nl = LastByte(buf_ + pos_, '\n', text_end_ - pos_);
      if (nl) whole_end_ = static_cast<size_t>(nl - buf_) + 1;
    }
    mark_at_ = 0;
    mark_valid_ = false;
  }

  // Where the next line to hand out starts: the first whole line at or after pos_ that holds
  // `needle` within its first `field` bytes, unless a line beginning with `mark` comes first, in
  // which case the last such line before it (the header of the needle's volume); with no needle,
  // the first marked line. whole_end_ when the lines buffered hold none of them.
  size_t NextCandidate(std::string_view needle, size_t field, std::string_view mark) {
    if (needle.empty() || needle.size() > field) return NextMarkedLine(mark);
    const size_t found = NextNeedleLine(needle, field);
    return std::min(LastMarkedLine(mark, found), found);
  }

  // The start of the first whole line at or after pos_ that holds `needle` within its first
  // `field` bytes, or whole_end_.
  size_t NextNeedleLine(std::string_view needle, size_t field) {
    const size_t k = RareByteOf(needle);
    const char rare = needle[k];
    const char* const base = buf_;
    size_t from = pos_ + k;
    while (from < whole_end_) {
      const void* hit = std::memchr(base + from, rare, whole_end_ - from);
      if (!hit) break;
      const size_t h = static_cast<size_t>(static_cast<const char*>(hit) - base);
      from = h + 1;
      const size_t s = h - k;  // where the needle would begin
      if (s + needle.size() > whole_end_ ||
          std::memcmp(base + s, needle.data(), needle.size()) != 0)
        continue;
      // Within the field: the line begins no more than field - size bytes before it. The needle
      // holds no line end, so it lies within one line.
      const size_t earliest = s + needle.size() > field + pos_ ? s + needle.size() - field : pos_;
      if (earliest > s) continue;
      if (earliest == pos_ && !std::memchr(base + pos_, '\n', s - pos_)) return pos_;
      const char* nl = LastByte(base + earliest - (earliest > pos_ ? 1 : 0), '\n',
                                s - earliest + (earliest > pos_ ? 1 : 0));
      if (nl) return static_cast<size_t>(nl - base) + 1;
    }
    return whole_end_;
  }

  // The start of the last whole line that begins with `mark` among those starting from pos_ up
  // to `until` (a line start, or whole_end_), or whole_end_ when there is none. The buffer is
  // searched backwards a stretch at a time for the mark's last byte, so that the search usually
  // stops a volume short of `until`; memrchr would do it at once, but not every system has it.
  size_t LastMarkedLine(std::string_view mark, size_t until) {
    if (mark.empty()) return whole_end_;
    const size_t m = mark.size();
    const char last = mark.back();
    // Where the mark's last byte may lie: in a line starting from pos_ to `until`, within the
    // whole lines.
    size_t end = std::min(until + m, whole_end_);
    const size_t lowest = pos_ + m - 1;
    constexpr size_t kStretch = 16 * 1024;
    while (end > lowest) {
      const size_t begin = end - std::min(kStretch, end - lowest);
      size_t found = whole_end_;
      for (size_t from = begin; from < end;) {
        const void* hit = std::memchr(buf_ + from, last, end - from);
        if (!hit) break;
        const size_t q = static_cast<size_t>(static_cast<const char*>(hit) - buf_);
        const size_t start = q + 1 - m;
        if ((start == pos_ || buf_[start - 1] == '\n') &&
            std::memcmp(buf_ + start, mark.data(), m) == 0)
          found = start;
        from = q + 1;
      }
      if (found != whole_end_) return found;
      end = begin;
    }
    return whole_end_;
  }

  // The needle's byte that is rarest in the first stretch of text read: a memchr for it runs at
  // memory speed and stops at few places to compare the whole needle.
  size_t RareByteOf(std::string_view needle) {
    if (needle == rare_for_) return rare_index_;
    rare_for_.assign(needle);
    size_t count[256] = {};
    const size_t sample_end = std::min(len_, pos_ + kRareSampleBytes);
    for (size_t i = pos_; i < sample_end; ++i) ++count[static_cast<unsigned char>(buf_[i])];
    rare_index_ = 0;
    for (size_t i = 1; i < needle.size(); ++i) {
      if (count[static_cast<unsigned char>(needle[i])] <
          count[static_cast<unsigned char>(needle[rare_index_])])
        rare_index_ = i;
    }
    return rare_index_;
  }

  // The start of the first whole line at or after pos_ that begins with `mark`, or whole_end_
  // (what a closed volume's search wants). Remembered while the buffer stays the same.
  size_t NextMarkedLine(std::string_view mark) {
    if (mark.empty()) return whole_end_;
    if (mark_valid_ && mark_at_ >= pos_) return mark_at_;
    mark_valid_ = true;
    mark_at_ = whole_end_;
    if (whole_end_ - pos_ >= mark.size() &&
        std::memcmp(buf_ + pos_, mark.data(), mark.size()) == 0) {
      mark_at_ = pos_;
      return mark_at_;
    }
    const char* const base = buf_;
    size_t from = pos_;
    while (from < whole_end_) {
      const void* hit = std::memchr(base + from, mark[0], whole_end_ - from);
      if (!hit) break;
      const size_t h = static_cast<size_t>(static_cast<const char*>(hit) - base);
      if (h > pos_ && base[h - 1] == '\n' && whole_end_ - h >= mark.size() &&
          std::memcmp(base + h, mark.data(), mark.size()) == 0) {
        mark_at_ = h;
        break;
      }
      // Past this line: a mark only counts at the start of a line.
      const void* nl = std::memchr(base + h, '\n', whole_end_ - h);
      if (!nl) break;
      from = static_cast<size_t>(static_cast<const char*>(nl) - base) + 1;
    }
    return mark_at_;
  }

  // Moves the unread rest of the buffer to its start and reads behind it; false when nothing more
  // can come (the end of the file, or a buffer that one line fills).
  bool ReadMore() {
    if (done_) return false;
    if (pos_ > 0) {
      std::memmove(buf_, buf_ + pos_, len_ - pos_);
      len_ -= pos_;
      pos_ = 0;
      ++generation_;
    }
    if (len_ == kReadBlockBytes) return false;
    ssize_t n = read_block_(buf_ + len_, kReadBlockBytes - len_);
    if (n <= 0) {
      done_ = true;
      return false;
    }
    len_ += static_cast<size_t>(n);
    ++generation_;
    return true;
  }

  static void StripCr(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  bool Fill() {
    ssize_t n = read_block_(buf_, kReadBlockBytes);
    if (n <= 0) {
      done_ = true;
      return false;
    }
    pos_ = 0;
    len_ = static_cast<size_t>(n);
    ++generation_;
    return true;
  }

  std::function<ssize_t(char*, size_t)> read_block_;
  // One block for the life of the reader; large, so that the file comes in few reads.
  std::unique_ptr<char[]> block_ = std::make_unique_for_overwrite<char[]>(kReadBlockBytes);
  char* const buf_ = block_.get();
  size_t pos_ = 0;
  size_t len_ = 0;
  bool done_ = false;
  // What Survey found in the buffer as it was at `scanned_generation_`.
  unsigned generation_ = 1, scanned_generation_ = 0;
  size_t text_end_ = 0, whole_end_ = 0;
  size_t mark_at_ = 0;
  bool mark_valid_ = false;
  std::string rare_for_;  // the needle whose rarest byte is at rare_index_
  size_t rare_index_ = 0;
};

}  // namespace

std::unique_ptr<LineSource> MakeLineSource(std::function<ssize_t(char*, size_t)> read_block) {
  return std::make_unique<BlockLineSource>(std::move(read_block));
}

std::unique_ptr<LineSource> MakeStringLineSource(std::string text) {
  auto data = std::make_shared<std::string>(std::move(text));
  auto offset = std::make_shared<size_t>(0);
  return MakeLineSource([data, offset](char* out, size_t room) -> ssize_t {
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
