// Writes splbay(1) with the sysop's keys taken from the door's own key table: the page's marker
// line is replaced by one entry per key. The build runs it, so the page and the door always agree.
//
//   splbay-keys-man TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "door/io/sysop_key_table.h"

namespace {

constexpr std::string_view kMarker = ".\\\" @SYSOP KEYS@";

// Text for a roff text line: backslashes and hyphen-minus as what they are, and no control
// character at the start of the line.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// A sequence in bold that never breaks across lines.
std::string RoffSequence(std::string_view after_escape) {
  std::string text = Roff(splbay::SequenceText(after_escape));
  std::string out = "\\fB";
  for (char c : text) out += c == ' ' ? std::string("\\ ") : std::string(1, c);
  return out + "\\fR";
}

std::string KeyEntries() {
  std::string out;
  for (const splbay::SysopKey& key : splbay::SysopKeys()) {
    out += ".TP\n\\fB" + Roff(key.name) + "\\fR \\(em " + Roff(key.title) + "\n";
    out += "\\fISent as:\\fR";
    std::string_view separator = " ";
    for (std::string_view seq : key.sequences) {
      out += std::string(separator) + RoffSequence(seq) + " (" +
             Roff(splbay::FamilyName(splbay::FamilyOf(seq))) + ")";
      separator = ", ";
    }
    out += ".\n.br\n\\fISession:\\fR " + Roff(key.session) + "\n";
    out += ".br\n\\fICaller:\\fR " + Roff(key.caller) + "\n";
    out += ".br\n\\fIDrop file:\\fR " + Roff(key.drop_file) + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: splbay-keys-man TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::ostringstream page;
  std::string line;
  int markers = 0;
  while (std::getline(in, line)) {
    if (line == kMarker) {
      page << KeyEntries();
      ++markers;
    } else {
      page << line << '\n';
    }
  }
  if (markers != 1) {
    std::cerr << argv[1] << ": needs the line " << kMarker << " once, has it " << markers
              << " times\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
