// Lines of any text file stay within the cap, however long the file's lines (or its lack of line
// ends); what follows an overlong line is read as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/platform/text_lines.h"

namespace splbay {
namespace {

std::vector<std::string> AllLines(const std::string& text) {
  auto source = MakeStringLineSource(text);
  std::vector<std::string> lines;
  std::string line;
  while (source->NextLine(line)) lines.push_back(line);
  return lines;
}

TEST(TextLinesCap, OverlongLinesAreCutAndTheRestReadPast) {
  const std::string cap(kMaxLineBytes, 'x');
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"exactly the cap", cap + "\r\nnext\r\n", {cap, "next"}},
      {"cap plus CR LF split by the block",
       std::string(kMaxLineBytes - 1, 'x') + "y\r\nz",
       {cap.substr(1) + "y", "z"}},
      {"one over the cap", cap + "!\r\nnext\r\n", {cap, "next"}},
      {"many blocks over, then more lines",
       cap + std::string(5 * kMaxLineBytes + 17, 'y') + "\nb\r\nc",
       {cap, "b", "c"}},
      {"no line end at all",
       std::string(3 * kMaxLineBytes, 'z'),
       {std::string(kMaxLineBytes, 'z')}},
      {"end-of-file mark inside the excess", cap + "yyy\x1a" + "after\r\n", {cap}},
      {"end-of-file mark just past the cap", cap + "\x1a" + "after", {cap}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> got = AllLines(c.text);
    ASSERT_EQ(got.size(), c.lines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].size(), c.lines[i].size()) << "line " << i + 1;
      EXPECT_TRUE(got[i] == c.lines[i]) << "line " << i + 1;
    }
  }
}

TEST(TextLinesCap, HugeFileWithoutLineEndsUsesOneCappedLine) {
  // 64 MiB streamed from a generator, never held whole: the one line handed out is the cap.
  size_t left = 64u << 20;
  auto source = MakeLineSource([&left](char* out, size_t room) -> ssize_t {
    size_t n = std::min(room, left);
    std::fill(out, out + n, 'A');
    left -= n;
    return static_cast<ssize_t>(n);
  });
  std::string line;
  ASSERT_TRUE(source->NextLine(line));
  EXPECT_EQ(line.size(), kMaxLineBytes);
  EXPECT_LE(line.capacity(), 2 * kMaxLineBytes);
  EXPECT_EQ(left, 0u);
  EXPECT_FALSE(source->NextLine(line));
}

}  // namespace
}  // namespace splbay
