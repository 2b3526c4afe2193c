// Everything the door knows about the caller and the call: filled by one drop-file reader at
// start-up, changed during the session, written back by the matching writer at exit.
#pragma once

#include <cstdint>
#include <string>

#include "door/drop_format.h"

namespace splbay {

// Flags hold -1 for true and 0 for false, except local_mode and logoff_requested (1 and 0).
struct SessionRecord {
  DropFormat drop_kind = DropFormat::kNone;  // the format whose reader ran (its row: drop_format.h)
  std::string drop_file_path;

  std::string caller_name;
  std::string first_name;
  std::string last_name;
  std::string city;
  int32_t security_level = 0;
  std::string baud_text;  // "LOCAL" exactly for a session at the BBS console
  std::string dte_rate;
  int16_t com_port = 0;
  std::string com_port_text;
  int16_t local_mode = 0;
  int16_t node = 0;
  int16_t screen_display = 0;
  int16_t colour = 0;
  int16_t ansi = 0;
  int16_t error_corrected = 0;

  int16_t minutes_at_start = 0;
  int16_t minutes_left = 0;
  int16_t minutes_used = 0;
  std::string logon_time;  // HH:MM
  int16_t logon_minute = 0;
  std::string last_call_date;
  int16_t times_on = 0;
  int32_t uploads = 0;
  int32_t downloads = 0;
  int32_t daily_k_limit = 0;
  int32_t daily_k_used = 0;
  int32_t download_bytes_allowed = 0;
  std::string sysop_flag;  // "N", "X" or empty
  int16_t printer = 0;
  int16_t page_bell = 0;
  int16_t caller_alarm = 0;
  int16_t logoff_requested = 0;
  // Minutes the sysop took from the caller's time: Down arrow adds 5, Up arrow and a chat's
  // minutes subtract (negative: time given).
  int16_t sysop_time_adjust = 0;
  int16_t door_start_minute = 0;
  std::string sysop_name;
  std::string sysop_first_name;
  std::string sysop_last_name;

  // Carried fields: read only to be written back where they came from.
  std::string alias;
  std::string home_phone;
  std::string data_phone;
  std::string password;  // never logged, shown or echoed
  std::string birth_date;
  std::string comment;
  int16_t user_record = 0;
  std::string expert_mode;
  std::string protocol;
  int16_t page_length = 0;
  std::string last_scan_date;
  std::string conference;
  std::string conferences;
  std::string expiration_date;
  std::string graphics_text;
  int32_t files_today = 0;
  int32_t k_uploaded = 0;
  int32_t k_downloaded = 0;
  int16_t messages_left = 0;
  int16_t minutes_allowed_today = 0;
  int16_t minutes_used_today = 0;
  int16_t last_conference = 0;
  std::string drop_bbs_name;
  std::string baud_spec;
  std::string record_locking;
  std::string ansi_ng_text;
  std::string optional_last_line;

  // DOOR.SYS only.
  int16_t parity = 0;
  std::string door_baud_text;
  std::string seconds_left_text;
  std::string event_time;
  std::string main_dir;
  std::string gen_dir;
  std::string bbs_sysop_name;
  int16_t default_colour = 0;
  int16_t time_credit = 0;
  std::string last_call_time;
  int16_t max_daily_files = 0;
  int16_t doors_opened = 0;

  // PCBOARD.SYS only.
  std::string node_chat;  // one character
  std::string language;   // four characters as read

  // USERS.SYS only.
  int32_t daily_download_bytes = 0;
  int32_t total_download_bytes = 0;
  int32_t total_upload_bytes = 0;
  int16_t delete_flag = 0;
  int16_t messages_read = 0;

  // DORINFOx.DEF only: the sysop as the BBS names him (the door's own sysop names come from the
  // configuration file).
  std::string bbs_sysop_first_name;
  std::string bbs_sysop_last_name;
};

// The one session record of the run, program-wide.
extern SessionRecord g_session;

}  // namespace splbay
