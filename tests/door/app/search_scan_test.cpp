// The search scans the catalogue in blocks for the text and the volume headers. Whatever the
// blocks the file arrives in, and wherever a line falls in them, it finds exactly the hits (and
// their volumes) that a scan of every line finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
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

// The door's own scan as it was before blocks were searched: every line handed to it in turn
// (the LineSource's plain NextLineLike).
class EveryLineSource : public LineSource {
 public:
  explicit EveryLineSource(std::string text) : lines_(MakeStringLineSource(std::move(text))) {}
  bool NextLine(std::string& line) override { return lines_->NextLine(line); }

 private:
  std::unique_ptr<LineSource> lines_;
};

// The hits, and what the scan leaves behind: the volume of the last header read and its number.
struct Outcome {
  Hits hits;
  std::string last_volume;
  float last_value = 0;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << o.hits.size() << " hits, last volume " << o.last_volume << " (" << o.last_value << ")";
  for (const auto& [line, volume] : o.hits) out << "\n  " << line << " | " << volume;
  return out;
}

Outcome ScanWith(std::unique_ptr<LineSource> source, const std::string& needle) {
  g_app.volume_text.clear();
  g_app.volume_value = 0;
  CatalogueScan scan;
  scan.source = std::move(source);
  Outcome out;
  while (NextSearchHit(scan, needle)) out.hits.emplace_back(scan.line, g_app.volume_text);
  out.last_volume = g_app.volume_text;
  out.last_value = g_app.volume_value;
  return out;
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

  // The hits a line-by-line reading of `text` gives; and whatever the reads it arrives in, the
  // block scan leaves the same volume behind as the door's scan of every line.
  void ExpectSameHits(const std::string& text, const std::string& needle, const std::string& what,
                      std::initializer_list<size_t> chunks = {1, 7, 4093, 65536, kReadBlockBytes}) {
    const Hits expected = EveryLineScan(text, needle);
    const Outcome every_line = ScanWith(std::make_unique<EveryLineSource>(text), needle);
    ASSERT_EQ(every_line.hits, expected) << what << ", needle " << needle;
    for (size_t chunk : chunks) {
      EXPECT_EQ(ScanWith(Chunked(text, chunk), needle), every_line)
          << what << ", needle " << needle << ", " << chunk << "-byte reads";
    }
  }
};

TEST_F(SearchScanTest, AHitAcrossTheEdgeOfEveryBlock) {
  // A hit line placed so that the text runs over the edge of a read block at each offset of it,
  // for the block the reader asks for and for a system that returns less per read.
  for (size_t edge : {size_t{65536}, kReadBlockBytes}) {
    for (size_t over = 0; over <= 14; ++over) {
      std::string text = "************Volume # 1\r\n************ 1,000\r\n";
      while (text.size() < edge - over) text += FileLine("FILLER.DAT");
      text.resize(edge - over - 2);  // cut the last filler to fit, its line end kept
      text += "\r\n";
      text += FileLine("XNEEDLE.TXT");
      text += "************Volume # 2\r\n************ 2,000\r\n" + FileLine("NEEDLEZ.BIN");
      ExpectSameHits(text, "NEEDLE", "block edge " + std::to_string(over));
      ASSERT_EQ(EveryLineScan(text, "NEEDLE").size(), 2u);
    }
  }
}

TEST_F(SearchScanTest, AHeaderAtTheEdgeOfEveryBlock) {
  // A volume header, or the size line after it, cut by the edge of the block, with a hit in the
  // volume after it and none before: the hit must carry that volume and the size line must never
  // count, even when it holds the text.
  for (size_t over = 0; over <= 45; over += 3) {
    std::string text = "************Volume # 1\r\n************ 1,000\r\n";
    while (text.size() < kReadBlockBytes - over) text += FileLine("FILLER.DAT");
    text.resize(kReadBlockBytes - over - 2);
    text += "\r\n************Volume # 22\r\n************ 2,000\r\n" + FileLine("A****.BIN");
    for (const char* needle : {"****", "A*", "FILLER"}) {
      ExpectSameHits(text, needle, "header edge " + std::to_string(over),
                     {4093, 65536, kReadBlockBytes});
    }
    std::string hit = FileLine("A****.BIN");
    hit.resize(hit.size() - 2);
    ASSERT_EQ(EveryLineScan(text, "A*"), (Hits{{hit, "22"}}));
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
      {"a line longer than the cap",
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

TEST_F(SearchScanTest, ALineLongerThanABlock) {
  // Read in pieces of a few KB at least: a line of a megabyte arriving a byte at a time is
  // surveyed afresh after every byte, which takes minutes and shows nothing more.
  const std::string text = "************Volume # 1\r\n************ 1\r\n" + FileLine("BEFORE.BAT") +
                           std::string(kReadBlockBytes + 5000, 'B') + "\r\n" +
                           "************Volume # 2\r\n************ 1\r\n" + FileLine("AFTER.BAT");
  ExpectSameHits(text, "BAT", "a line longer than a block", {4093, 65536, kReadBlockBytes});
  ExpectSameHits(text, "BBB", "a line longer than a block", {4093, 65536, kReadBlockBytes});
  EXPECT_EQ(EveryLineScan(text, "BAT").size(), 2u);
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

TEST_F(SearchScanTest, VolumesWhoseHeadersLieBlocksBack) {
  // Volumes of every length: many short ones without a hit, a closed one full of hits, one that
  // spans several blocks with its only hit at the far end, and headers ending the text. The scan
  // passes over the headers of volumes without hits, so each hit's volume comes from a header
  // read long before it, and what the scan leaves behind is the last volume all the same.
  auto volume = [](const std::string& number, size_t files, const std::string& name,
                   size_t hit_at) {
    std::string text = "************Volume # " + number + "\r\n************ 5,000\r\n";
    for (size_t f = 0; f < files; ++f) text += FileLine(f == hit_at ? name : "PLAIN.DAT");
    return text;
  };
  std::string text;
  for (int v = 1; v <= 300; ++v) text += volume(std::to_string(100 + v), 40, "", 99);
  text += volume("9", 2000, "WANTED.ZIP", 5) + volume("9", 2000, "WANTED.ZIP", 1999);
  text += volume("77", 40000, "WANTED.ZIP", 39999);  // about 2.7 MB
  for (int v = 1; v <= 30; ++v) text += volume(std::to_string(500 + v), 3, "", 9);
  text += volume("600", 1, "WANTED.EXE", 0) + volume("9", 1, "WANTED.ZIP", 0);
  text += "************Volume # 700\r\n************ 1\r\n************Volume # 701\r\n";
  for (const char* needle : {"WANTED", "NOWHERE", "ZIP", "Z"}) {
    ExpectSameHits(text, needle, "long and short volumes", {4093, 65536, kReadBlockBytes});
  }
  const Hits hits = EveryLineScan(text, "WANTED");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].second, "77");
  EXPECT_EQ(hits[1].second, "600");
}

}  // namespace
}  // namespace splbay
