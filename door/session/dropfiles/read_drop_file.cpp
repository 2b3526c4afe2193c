// The reading of the drop file at start-up, by the reader of its format's row.
#include <string>

#include "door/platform/helpers.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session_record.h"

namespace splbay {

void ReadUserinfoSession() {
  const std::string userinfo = g_session.drop_file_path;
  g_session.drop_file_path = userinfo.substr(0, userinfo.size() - 12) + "DOOR.SYS";
  ReadDoorSys();
  g_session.drop_file_path = userinfo;
  ReadUserinfoDat();
}

void ReadNothing() {}

void ReadDropFile(DropFormat format) {
  if (format == DropFormat::kNone) return;
  g_session.drop_kind = format;
  DropFormatRowOf(format).read();
  if (g_session.first_name.empty()) {
    size_t blank = g_session.caller_name.find(' ');
    if (blank != std::string::npos) g_session.first_name = g_session.caller_name.substr(0, blank);
  }
  g_session.local_mode = g_session.baud_text == "LOCAL" ? 1 : 0;
}

}  // namespace splbay
