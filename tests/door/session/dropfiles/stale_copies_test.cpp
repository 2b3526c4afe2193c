// Start-up clears the copies a killed write-back left beside this session's drop files: the
// drop file itself, and for USERS.SYS the PCBOARD.SYS written with it.
#include <gtest/gtest.h>

#include "door/app/reset_state.h"
#include "door/session/dropfiles/drop_files.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay::testing {
namespace {

class StaleCopiesTest : public DoorTest {
 protected:
  StaleCopiesTest() { processes.env["SPLBAY_DRIVE_C"] = "c"; }
};

TEST_F(StaleCopiesTest, EveryFileTheWriteBackReplacesIsCleared) {
  struct Case {
    DropFormat kind;
    const char* path;
    std::vector<std::string> cleared;
  };
  const std::vector<Case> cases = {
      {DropFormat::kDoorSys, "C:\\BBS\\DOOR.SYS", {"c/BBS/DOOR.SYS"}},
      {DropFormat::kUsersSys, "C:\\PCB\\USERS.SYS", {"c/PCB/USERS.SYS", "c/PCB/PCBOARD.SYS"}},
      {DropFormat::kDorinfoDef, "C:\\BBS\\DORINFO1.DEF", {"c/BBS/DORINFO1.DEF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    files.stale_copies_removed.clear();
    g_session.drop_kind = c.kind;
    g_session.drop_file_path = c.path;
    RemoveStaleDropCopies();
    EXPECT_EQ(files.stale_copies_removed, c.cleared);
  }
  // A local session without a drop file touches nothing.
  files.stale_copies_removed.clear();
  g_session.drop_kind = DropFormat::kNone;
  g_session.drop_file_path.clear();
  RemoveStaleDropCopies();
  EXPECT_TRUE(files.stale_copies_removed.empty());
}

}  // namespace
}  // namespace splbay::testing
