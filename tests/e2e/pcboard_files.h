// A PCBoard node's files for sessions started from PCBOARD.SYS: the node record, the users file
// with the caller in record 2, and PCBOARD.DAT.
#pragma once

#include <cstddef>
#include <string>

namespace splbay::e2e {

void Put(std::string& record, size_t offset, const std::string& bytes);
std::string Int16(int v);
int ReadInt16(const std::string& record, size_t offset);
std::string Pad(const std::string& s, size_t n);
// Bytes the door does not know stay as they were: fill with a recognisable pattern first.
std::string Filler(size_t size, char first);

struct PcboardFiles {
  std::string pcboard_sys;
  std::string users;
  std::string pcboard_dat;
};

// Caller CAROL DANVERS, level 60, 50 minutes left, on node 2 at COM1; all four flags of the
// node record off but the display, the sysop flag blank; the users file is USERS and the caller
// log CALLER.
PcboardFiles MakePcboardFiles(int logon_minute);

}  // namespace splbay::e2e
