// Which link targets stay inside the restore folder.
#include <gtest/gtest.h>

#include "restore_command.h"

namespace splbay::tape {
namespace {

// The target is taken from the link's own folder: "../b" from d/a stays inside but not from a. An
// absolute or empty target, a climb past the top, or a link path that itself leads out is outside.
TEST(LinkStaysInside, Table) {
  struct Case {
    const char* link;
    const char* target;
    bool inside;
  };
  const Case cases[] = {
      {"a", "b", true},       {"d/a", "../b", true},     {"d/e/a", "../../b", true},
      {"a", "../b", false},   {"d/a", "../../b", false}, {"a", "/etc/passwd", false},
      {"a", "", false},       {"a", "x/../../y", false}, {"d/a", "./../b", true},
      {"a", "dot/..", false}, {"../a", "b", false},      {"a", "x/./y", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinkStaysInside(c.link, c.target), c.inside) << c.link << " -> " << c.target;
}

// Either separator, doubled or not, becomes a single backslash, letters are upper-cased, and a
// leading backslash is added when there is none.
TEST(RequestKey, DosAndLinuxSpellingsMeetInOneForm) {
  EXPECT_EQ(RequestKey("\\UTIL\\LIST.COM"), "\\UTIL\\LIST.COM");
  EXPECT_EQ(RequestKey("util/list.com"), "\\UTIL\\LIST.COM");
  EXPECT_EQ(RequestKey("//util\\\\list.com"), "\\UTIL\\LIST.COM");
  EXPECT_EQ(RequestKey("LIST.COM"), "\\LIST.COM");
}

}  // namespace
}  // namespace splbay::tape
