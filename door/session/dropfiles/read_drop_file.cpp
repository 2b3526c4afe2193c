// Which reader a drop file calls for, decided by its name, and the reading itself.
#include <string>

#include "door/platform/helpers.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session_record.h"

namespace splbay {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

DropFormat DropFormatOf(const std::string& path) {
  const std::string upper = UpperCase(path);
  const std::string last12 = upper.size() > 12 ? upper.substr(upper.size() - 12) : upper;
  if (EndsWith(upper, "PCBOARD.SYS")) return DropFormat::kPcboardSys;
  if (EndsWith(upper, "USERS.SYS")) return DropFormat::kUsersSys;
  if (EndsWith(upper, "DOOR.SYS")) return DropFormat::kDoorSys;
  if (EndsWith(upper, "DOOR32.SYS")) return DropFormat::kDoor32Sys;
  if (EndsWith(upper, "CALLINFO.BBS")) return DropFormat::kCallinfoBbs;
  if (EndsWith(upper, "CHAIN.TXT")) return DropFormat::kChainTxt;
  if (last12.find("DORINFO") != std::string::npos) return DropFormat::kDorinfoDef;
  if (EndsWith(upper, "SFDOORS.DAT")) return DropFormat::kSfdoorsDat;
  if (EndsWith(upper, "USERINFO.DAT")) return DropFormat::kUserinfoDat;
  if (EndsWith(upper, "GTUSER.BBS")) return DropFormat::kGtuserBbs;
  if (EndsWith(upper, "TRIBBS.SYS")) return DropFormat::kTribbsSys;
  return DropFormat::kUnknown;
}

void ReadDropFile(DropFormat format) {
  switch (format) {
    case DropFormat::kPcboardSys:
      ReadPcboardSys();
      break;
    case DropFormat::kUsersSys:
      ReadUsersSys();
      break;
    case DropFormat::kDoorSys:
      ReadDoorSys();
      break;
    case DropFormat::kDoor32Sys:
      ReadDoor32Sys();
      break;
    case DropFormat::kCallinfoBbs:
      ReadCallinfoBbs();
      break;
    case DropFormat::kChainTxt:
      ReadChainTxt();
      break;
    case DropFormat::kDorinfoDef:
      ReadDorinfoDef();
      break;
    case DropFormat::kSfdoorsDat:
      ReadSfdoorsDat();
      break;
    case DropFormat::kUserinfoDat: {
      // USERINFO.DAT adds to the DOOR.SYS of its own folder.
      const std::string userinfo = g_session.drop_file_path;
      g_session.drop_file_path = userinfo.substr(0, userinfo.size() - 12) + "DOOR.SYS";
      ReadDoorSys();
      g_session.drop_file_path = userinfo;
      ReadUserinfoDat();
      break;
    }
    case DropFormat::kGtuserBbs:
      ReadGtuserBbs();
      break;
    case DropFormat::kTribbsSys:
      ReadTribbsSys();
      break;
    case DropFormat::kUnknown:
      return;
  }
  if (g_session.first_name.empty()) {
    size_t blank = g_session.caller_name.find(' ');
    if (blank != std::string::npos) g_session.first_name = g_session.caller_name.substr(0, blank);
  }
  g_session.local_mode = g_session.baud_text == "LOCAL" ? 1 : 0;
}

}  // namespace splbay
