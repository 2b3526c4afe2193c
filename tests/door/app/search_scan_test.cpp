// The search scans the catalogue in blocks for the text and the volume headers. Whatever the
// blocks the file arrives in, and wherever a line falls in them, it finds exactly the hits (and
// their volumes) that a scan of every line finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "door/app/catalogue.h"
#include "door/app/file_search.h"
#include "door/app/reset_state.h"
#include "door/platform/text_lines.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using Hits = std::vector<std::pair<std::string, std::string>>;  // line, volume

// The catalogue `text` arriving `chunk` bytes per read.
std::unique_ptr<LineSource> Chunked(const std::string& text, size_t chunk) {
  auto offset = std::make_shared<size_t>(0);
  return MakeLineSource([text, chunk, offset](char* out, size_t room) -> ssize_t {
    size_t n = std::min({room, chunk, text.size() - *offset});
    std::memcpy(out, text.data() + *offset, n);
    *offset += n;
    return static_cast<ssize_t>(n);
  });
}

Hits BlockScan(const std::string& text, size_t chunk, const std::string& needle) {
  CatalogueScan scan;
  scan.source = Chunked(text, chunk);
  Hits hits;
  while (NextSearchHit(scan, needle)) hits.emplace_back(scan.line, g_app.volume_text);
  return hits;
}

// What the L command finds, worked out line by line from the text itself.
Hits EveryLineScan(const std::string& text, const std::string& needle) {
  std::string body = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < body.size()) {
    size_t nl = body.find('\n', at);
    std::string line = body.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, kMaxLineBytes));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  Hits hits;
  std::string volume;
  bool locked = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("************Volume #", 0) == 0) {
      volume = lines[i].size() > 20 ? lines[i].substr(20) : "";
      volume.erase(0, volume.find_first_not_of(' '));
      volume.erase(volume.find_last_not_of(' ') + 1);
      locked = volume == "9";
      ++i;  // the size line
      if (locked) continue;
      if (lines[i - 1].substr(0, 12).find(needle) != std::string::npos)
        hits.emplace_back(lines[i - 1], volume);
      continue;
    }
    if (!locked && lines[i].substr(0, 12).find(needle) != std::string::npos)
      hits.emplace_back(lines[i], volume);
  }
  return hits;
}

std::string FileLine(const std::string& name, const std::string& eol = "\r\n") {
  return (name + std::string(12, ' ')).substr(0, 12) + "       1,024  12-10-93   12:00a   \\DOS\\" +
         eol;
}

class SearchScanTest : public testing::DoorTest {
 protected:
  SearchScanTest() { g_app.settings.locked_volumes = "9"; }

  void ExpectSameHits(const std::string& text, const std::string& needle, const std::string& what) {
    const Hits expected = EveryLineScan(text, needle);
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{4093}, size_t{65536}, size_t{1} << 20}) {
      EXPECT_EQ(BlockScan(text, chunk, needle), expected)
          << what << ", needle " << needle << ", " << chunk << "-byte reads";
    }
  }
};

TEST_F(SearchScanTest, AHitAcrossTheEdgeOfEveryBlock) {
  // A hit line placed so that the text runs over the 64 KB block edge at each offset of it.
  for (size_t over = 0; over <= 14; ++over) {
    std::string text = "************Volume # 1\r\n************ 1,000\r\n";
    while (text.size() < 65536 - over) text += FileLine("FILLER.DAT");
    text.resize(65536 - over - 2);  // cut the last filler to fit, its line end kept
    text += "\r\n";
    text += FileLine("XNEEDLE.TXT");
    text += "************Volume # 2\r\n************ 2,000\r\n" + FileLine("NEEDLEZ.BIN");
    ExpectSameHits(text, "NEEDLE", "block edge " + std::to_string(over));
    ASSERT_EQ(EveryLineScan(text, "NEEDLE").size(), 2u);
  }
}

TEST_F(SearchScanTest, LineEndsAndTheEndOfTheText) {
  struct Case {
    const char* what;
    std::string text;
    const char* needle;
    size_t expected_hits;
  } cases[] = {
      {"LF line ends",
       "************Volume # 1\n************ 1\n" + FileLine("AUTOEXEC.BAT", "\n") +
           FileLine("CONFIG.SYS", "\n"),
       "BAT", 1},
      {"mixed line ends",
       "************Volume # 1\r\n************ 1\n" + FileLine("AUTOEXEC.BAT", "\n") +
           FileLine("BATCH.TXT", "\r\n") + FileLine("X.BAT", "\n"),
       "BAT", 3},
      {"last line without a line end",
       "************Volume # 1\r\n************ 1\r\n" + FileLine("A.TXT") + "LAST.BAT    1", "BAT",
       1},
      {"a short last line without a line end", "************Volume # 1\r\n************ 1\r\nBAT",
       "BAT", 1},
      {"text beyond column 12 only",
       "************Volume # 1\r\n************ 1\r\n" + FileLine("README.TXT") +
           "ABCDEFGHIJKLBAT\r\nABCDEFGHIJBAT\r\n",
       "BAT", 0},
      {"the size line is read past", "************Volume # 1\r\nBAT.BAT\r\n" + FileLine("A.TXT"),
       "BAT", 0},
      {"a ^Z ends the text",
       "************Volume # 1\r\n************ 1\r\n" + FileLine("ONE.BAT") + "\x1a" +
           FileLine("TWO.BAT"),
       "BAT", 1},
      {"a ^Z inside a line",
       "************Volume # 1\r\n************ 1\r\nTHREE.BA\x1aT\r\n" + FileLine("FOUR.BAT"),
       "BAT", 0},
      {"headers as hits (asterisks) and a closed volume",
       "************Volume # 9\r\n************ 9\r\n" + FileLine("NINE.BAT") +
           "************Volume # 10\r\n************ 1\r\n" + FileLine("TEN.BAT"),
       "****", 1},
      {"a closed volume's files",
       "************Volume # 9\r\n************ 9\r\n" + FileLine("NINE.BAT") +
           "************Volume # 10\r\n************ 1\r\n" + FileLine("TEN.BAT"),
       "BAT", 1},
      {"lone CR inside a name", "************Volume # 1\r\n************ 1\r\nA\rBAT.X\r\r\n", "BAT",
       1},
      {"a line longer than a block",
       "************Volume # 1\r\n************ 1\r\n" + std::string(70000, 'B') + "\r\n" +
           "************Volume # 2\r\n************ 1\r\n" + FileLine("AFTER.BAT"),
       "BBB", 1},
      {"empty text", "", "BAT", 0},
  };
  for (const Case& c : cases) {
    ExpectSameHits(c.text, c.needle, c.what);
    EXPECT_EQ(EveryLineScan(c.text, c.needle).size(), c.expected_hits) << c.what;
  }
}

TEST_F(SearchScanTest, ManyVolumesAndHitsInEveryShape) {
  std::string text;
  for (int v = 1; v <= 40; ++v) {
    const std::string eol = v % 3 == 0 ? "\n" : "\r\n";
    text += "************Volume # " + std::to_string(v) + eol + "************ 9,999" + eol;
    for (int f = 0; f < 150; ++f) {
      std::string name = "F" + std::to_string(v) + "_" + std::to_string(f) +
                         (f % 5 == 0   ? ".EXE"
                          : f % 7 == 0 ? ".XE"
                                       : ".TXT");
      text += FileLine(name, eol);
    }
  }
  for (const char* needle : {"EXE", "F9_", "F1", ".TXT", "NONE", "*", "_14"}) {
    ExpectSameHits(text, needle, "forty volumes");
  }
  EXPECT_EQ(EveryLineScan(text, "EXE").size(), 39u * 30u);
}

}  // namespace
}  // namespace splbay
