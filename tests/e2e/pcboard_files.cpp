/*
 * Builds byte images of a PCBoard node's files for end-to-end door tests: a 128-byte node record,
 * a users file of three 400-byte records, and a settings text file. Each record starts as a Filler
 * pattern, so bytes the door does not interpret stay recognisable. Put then overwrites fields at
 * fixed offsets with ASCII text, space-padded strings from Pad, or little-endian 16-bit integers
 * from Int16. ReadInt16 reads such an integer field back as a signed value.
 */
#include "tests/e2e/pcboard_files.h"

#include <cstdint>
#include <vector>

#include "tests/e2e/door_harness.h"

namespace splbay::e2e {

// Overwrites bytes.size() characters from offset, so the record keeps its length while the field
// lies inside it.
void Put(std::string& record, size_t offset, const std::string& bytes) {
  record.replace(offset, bytes.size(), bytes);
}
// Little-endian, low byte first: 90 gives 0x5A 0x00, and -1 gives 0xFF 0xFF.
std::string Int16(int v) {
  std::string b(2, '\0');
  b[0] = static_cast<char>(v & 0xFF);
  b[1] = static_cast<char>((v >> 8) & 0xFF);
  return b;
}
int ReadInt16(const std::string& record, size_t offset) {
  // The cast through int16_t makes 0xFFFF read back as -1 rather than 65535.
  return static_cast<int16_t>(static_cast<unsigned char>(record[offset]) |
                              (static_cast<unsigned char>(record[offset + 1]) << 8));
}
std::string Pad(const std::string& s, size_t n) {
  // Shorter strings are padded with spaces and longer ones are cut: "CAROL" at 15 becomes CAROL
  // plus 10 spaces.
  return (s + std::string(n, ' ')).substr(0, n);
}

std::string Filler(size_t size, char first) {
  std::string r(size, ' ');
  // Cycles through 23 consecutive codes from `first`: with 'a', offset 22 is 'w' and offset 23
  // wraps back to 'a'.
  for (size_t i = 0; i < size; ++i) r[i] = static_cast<char>(first + i % 23);
  return r;
}

PcboardFiles MakePcboardFiles(int logon_minute) {
  PcboardFiles f;
  std::string& r = f.pcboard_sys;
  r = Filler(128, 'a');
  Put(r, 0, "-1");  // display
  Put(r, 2, " 0");  // printer
  Put(r, 4, " 0");  // page bell
  Put(r, 6, " 0");  // alarm
  Put(r, 8, " ");   // sysop flag
  Put(r, 9, "-1");  // error corrected
  Put(r, 11, "Y");  // graphics
  Put(r, 12, "C");  // node chat
  Put(r, 13, "38400");
  Put(r, 18, "9600 ");
  Put(r, 23, Int16(2));  // user record
  Put(r, 25, Pad("CAROL", 15));
  Put(r, 40, Pad("PASSWORD", 12));
  Put(r, 52, Int16(logon_minute));
  Put(r, 54, Int16(0));
  Put(r, 56, HhMm(logon_minute));
  Put(r, 61, Int16(90));
  Put(r, 63, Int16(40));
  Put(r, 65, "\x01");
  Put(r, 80, ".SPA");
  Put(r, 84, Pad("CAROL DANVERS", 25));
  Put(r, 109, Int16(50));
  Put(r, 111, "\x02");  // node 2
  Put(r, 125, "1");     // COM1

  // The caller's record is the middle of three, at byte 400, matching the record number 2 put at
  // offset 23 of the node record.
  std::string user = Filler(400, 'A');
  Put(user, 25, Pad("Gotham", 24));
  Put(user, 61, Pad("555-0001", 13));
  Put(user, 74, Pad("555-0002", 13));
  Put(user, 87, "930315");
  Put(user, 98, "N");
  Put(user, 99, "Z");
  Put(user, 101, "930301");
  Put(user, 107, "\x3c");  // level 60
  Put(user, 108, Int16(12));
  Put(user, 110, "\x17");  // 23 lines
  Put(user, 111, Int16(4));
  Put(user, 113, Int16(5));
  Put(user, 123, Pad("nice caller", 30));
  Put(user, 185, "951231");
  f.users = Filler(400, '0') + user + Filler(400, 'k');

  std::vector<std::string> dat(119);
  for (size_t i = 0; i < dat.size(); ++i) dat[i] = "pcboard setting " + std::to_string(i + 1);
  dat[28] = "USERS";
  dat[29] = "CALLER";
  f.pcboard_dat = JoinLines(dat);
  return f;
}

}  // namespace splbay::e2e
