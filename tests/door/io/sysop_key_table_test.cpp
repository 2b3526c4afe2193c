#include "door/io/sysop_key_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "door/io/get_input.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

using testing::DoorTest;

// ---- splbay(1) as the build wrote it -----------------------------------------------------------

// Roff text as it reads: the escapes the page uses for hyphens, backslashes and blanks undone.
std::string Unroff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    if (next == '-' || next == ' ') {
      out += next;
    } else if (next == 'e') {
      out += '\\';
    } else if (next == '&') {
      // zero width
    } else if (next == '(' && text.compare(i + 1, 2, "em") == 0) {
      out += "--";
      i += 2;
    } else if (next == 'f' && i + 1 < text.size()) {
      ++i;  // font change
    } else {
      out += '\\';
      out += next;
    }
  }
  return out;
}

// The bold spans of a roff line, undone.
std::vector<std::string> BoldSpans(const std::string& line) {
  std::vector<std::string> spans;
  size_t at = 0;
  while ((at = line.find("\\fB", at)) != std::string::npos) {
    size_t end = line.find("\\fR", at);
    if (end == std::string::npos) break;
    spans.push_back(Unroff(line.substr(at + 3, end - at - 3)));
    at = end + 3;
  }
  return spans;
}

struct ManEntry {
  std::string title;
  std::vector<std::string> sequences;
  std::map<std::string, std::string> fields;  // "Session" -> text
};

// The entries of the SYSOP KEYS section, by key name. A name given twice is reported in
// `duplicates`.
std::map<std::string, ManEntry> ManPageKeys(std::vector<std::string>& duplicates,
                                            bool& section_found) {
  std::ifstream in(SPLBAY_MAN_PAGE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::map<std::string, ManEntry> entries;
  section_found = false;
  ManEntry* current = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(".SH", 0) == 0) {
      if (section_found) break;
      section_found = line == ".SH SYSOP KEYS";
      continue;
    }
    if (!section_found) continue;
    if (line == ".TP" && i + 1 < lines.size()) {
      const std::string& tag = lines[++i];
      std::vector<std::string> bold = BoldSpans(tag);
      std::string name = bold.empty() ? Unroff(tag) : bold[0];
      if (entries.count(name)) duplicates.push_back(name);
      current = &entries[name];
      size_t dash = tag.find("\\(em ");
      if (dash != std::string::npos) current->title = Unroff(tag.substr(dash + 5));
      continue;
    }
    if (line == ".PP") current = nullptr;
    if (current == nullptr || line.empty() || line[0] == '.') continue;
    if (line.rfind("\\fISent as:\\fR", 0) == 0) {
      current->sequences = BoldSpans(line);
      continue;
    }
    for (const char* label : {"Session", "Caller", "Drop file"}) {
      std::string head = std::string("\\fI") + label + ":\\fR ";
      if (line.rfind(head, 0) == 0) current->fields[label] = Unroff(line.substr(head.size()));
    }
  }
  return entries;
}

TEST(SysopKeyTable, ManPageListsEveryKeyOfTheTableAndNoOther) {
  std::vector<std::string> duplicates;
  bool section_found = false;
  std::map<std::string, ManEntry> man = ManPageKeys(duplicates, section_found);
  ASSERT_TRUE(section_found) << SPLBAY_MAN_PAGE << " has no SYSOP KEYS section";
  EXPECT_TRUE(duplicates.empty()) << "listed twice: " << ::testing::PrintToString(duplicates);

  // Table to page: every key with every sequence and every text.
  std::set<std::string> table_names;
  for (const SysopKey& key : SysopKeys()) {
    const std::string name(key.name);
    table_names.insert(name);
    auto found = man.find(name);
    ASSERT_NE(found, man.end()) << "splbay(1) lacks the key " << name;
    const ManEntry& entry = found->second;
    EXPECT_EQ(entry.title, key.title) << name;
    std::vector<std::string> want;
    for (std::string_view seq : key.sequences) want.push_back(SequenceText(seq));
    EXPECT_EQ(entry.sequences, want) << name;
    EXPECT_EQ(entry.fields.count("Session") ? entry.fields.at("Session") : "", key.session) << name;
    EXPECT_EQ(entry.fields.count("Caller") ? entry.fields.at("Caller") : "", key.caller) << name;
    EXPECT_EQ(entry.fields.count("Drop file") ? entry.fields.at("Drop file") : "", key.drop_file)
        << name;
  }
  // Page to table: nothing listed that the door does not act on.
  for (const auto& [name, entry] : man)
    EXPECT_TRUE(table_names.count(name)) << "splbay(1) lists " << name << ", which the door lacks";
  EXPECT_EQ(man.size(), SysopKeys().size());
}

// ---- the keyboard -------------------------------------------------------------------------------

class SysopKeyReading : public DoorTest {};

TEST_F(SysopKeyReading, EverySequenceOfTheTableReadsAsItsKey) {
  std::set<std::string> seen;
  for (const SysopKey& key : SysopKeys()) {
    ASSERT_FALSE(key.sequences.empty()) << key.name << " cannot be typed";
    for (std::string_view seq : key.sequences) {
      EXPECT_TRUE(seen.insert(std::string(seq)).second)
          << SequenceText(seq) << " stands for two keys";
      console.Type("\x1b" + std::string(seq));
      EXPECT_EQ(KeyCode(ReadLocalKey()), key.key_code) << key.name << ": " << SequenceText(seq);
      EXPECT_EQ(console.Pending(), 0u) << key.name << ": " << SequenceText(seq);
    }
  }
}

// What terminals send for keys the door has no use for is read whole and gives no key, so the
// key after it reads as itself.
TEST_F(SysopKeyReading, UnknownSequencesAreSwallowedWhole) {
  const char* unknown[] = {
      "\x1b[17~",   // F6
      "\x1b[1;5C",  // Ctrl-Right (xterm)
      "\x1b[1;2R",  // Shift-F3 (xterm)
      "\x1bOP",     // F1
      "\x1b[[A",    // F1 (Linux console)
      "\x1b[4~",    // End
      "\x1bq",      // Alt-Q
  };
  for (const char* keys : unknown) {
    console.Type(keys);
    console.Type("\x1b[A");
    EXPECT_EQ(ReadLocalKey(), "") << keys + 1;
    EXPECT_EQ(KeyCode(ReadLocalKey()), kKeyUp) << "after " << keys + 1;
    EXPECT_EQ(console.Pending(), 0u) << keys + 1;
  }
}

// ---- how the table reads ------------------------------------------------------------------------

TEST(SysopKeyTable, SequencesAsTheSysopReadsThem) {
  struct {
    std::string seq;
    std::string text;
    KeyFamily family;
  } cases[] = {
      {"[13~", "ESC [ 13 ~", KeyFamily::kCsiTilde},
      {"[1~", "ESC [ 1 ~", KeyFamily::kCsiTilde},
      {"OR", "ESC O R", KeyFamily::kSs3},
      {"[[C", "ESC [ [ C", KeyFamily::kLinuxConsole},
      {"[A", "ESC [ A", KeyFamily::kCsiLetter},
      {"x", "ESC x", KeyFamily::kEscLetter},
      {"", "ESC", KeyFamily::kEscAlone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SequenceText(c.seq), c.text);
    EXPECT_EQ(FamilyOf(c.seq), c.family) << c.text;
  }
}

// `splbay --keys`: every key, every sequence with its family on one line, every text whole, and
// nothing wider than a terminal.
TEST(SysopKeyTable, KeysTextHoldsTheWholeTable) {
  const std::string text = SysopKeysText();
  std::istringstream lines(text);
  std::string flowed;  // the text with its line breaks and indents as single blanks
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    size_t first = line.find_first_not_of(' ');
    flowed += (first == std::string::npos ? "" : line.substr(first)) + " ";
  }
  for (const SysopKey& key : SysopKeys()) {
    EXPECT_NE(text.find("\n" + std::string(key.name) + " - " + std::string(key.title) + "\n"),
              std::string::npos)
        << key.name;
    for (std::string_view seq : key.sequences) {
      std::string shown = SequenceText(seq) + " (" + std::string(FamilyName(FamilyOf(seq))) + ")";
      EXPECT_NE(text.find(shown), std::string::npos) << key.name << ": " << shown;
    }
    for (std::string_view field : {key.session, key.caller, key.drop_file})
      EXPECT_NE(flowed.find(std::string(field)), std::string::npos) << key.name << ": " << field;
  }
}

}  // namespace
}  // namespace splbay
