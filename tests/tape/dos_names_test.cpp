// DOS names for archive members: which names DOS takes as they are, and the short forms given to
// the others.
#include "dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace splbay::tape {
namespace {

TEST(FitsDos83, Table) {
  struct Case {
    const char* name;
    bool fits;
  };
  // LONGNAME9.TXT fails on a nine-letter stem and LIST.TEXT on a four-letter ending; a dot with
  // nothing after it, a leading dot, a second dot, lower case, a space and the signs * ` ^ each
  // fail; a tilde passes in NA~1.TXT and NAME.T~, yet A~B~C.TXT fails.
  const Case cases[] = {
      {"LIST.COM", true},
      {"AUTOEXEC.BAT", true},
      {"USERS", true},
      {"A", true},
      {"LONGNAME9.TXT", false},
      {"LIST.TEXT", false},
      {"LIST.", false},
      {".PROFILE", false},
      {"A.B.C", false},
      {"list.com", false},
      {"MY FILE.TXT", false},
      {"NA~1.TXT", true},
      {"A~B~C.TXT", false},
      {"A*B", false},
      {"A`B", false},
      {"A^B", false},
      {"", false},
      {"NAME.T~", true},
      {"(C)#$!-_.TXT", true},
      {"(C)#$!-_.TX", true},
  };
  for (const Case& c : cases) EXPECT_EQ(FitsDos83(c.name), c.fits) << c.name;
}

TEST(SplitMemberPath, MarksNamesThatLeadOutside) {
  struct Case {
    const char* name;
    std::vector<std::string> components;
    bool outside;
  };
  // Slash and backslash both separate, and empty and "." parts drop out; ".." is kept as a
  // component. A leading separator, a drive prefix such as C:, or ".." climbing above the top
  // marks the path as outside; "a/../../x" climbs one level too far, while "..x" is an ordinary
  // name.
  const Case cases[] = {
      {"util/list.com", {"util", "list.com"}, false},
      {"./util//list.com", {"util", "list.com"}, false},
      {"UTIL\\LIST.COM", {"UTIL", "LIST.COM"}, false},
      {"docs/", {"docs"}, false},
      {"../../x", {"..", "..", "x"}, true},
      {"a/../../x", {"a", "..", "..", "x"}, true},
      {"/etc/passwd", {"etc", "passwd"}, true},
      {"\\DOS\\X.COM", {"DOS", "X.COM"}, true},
      {"C:DOS/X.COM", {"C:DOS", "X.COM"}, true},
      {"..x/y", {"..x", "y"}, false},
  };
  for (const Case& c : cases) {
    MemberPath p = SplitMemberPath(c.name);
    EXPECT_EQ(p.components, c.components) << c.name;
    EXPECT_EQ(p.outside, c.outside) << c.name;
  }
}

// The short form the table assigns to a member path, with its folder (which ends in a backslash)
// and its name joined.
std::string Dos(ShortNameTable& table, const std::string& path) {
  DosPath d = table.Assign(SplitMemberPath(path).components);
  return d.folder + d.name;
}

TEST(ShortNameTable, ShortFormsAreUniqueWithinTheirFolder) {
  ShortNameTable t;
  EXPECT_EQ(Dos(t, "util/list.com"), "\\UTIL\\LIST.COM");
  // "Util" differs from "util" only in case, so it counts as a second folder and takes the next
  // tail.
  EXPECT_EQ(Dos(t, "Util/List.com"), "\\UTIL~1\\LIST.COM");  // another folder on Linux
  EXPECT_EQ(Dos(t, "util/LIST.COM"), "\\UTIL\\LIST~1.COM");  // differs from the first in case
  EXPECT_EQ(Dos(t, "util/Long File Name.text"), "\\UTIL\\LONGFI~1.TEX");
  // A member whose own name equals a short form given earlier cannot keep it and gets the next
  // free tail.
  EXPECT_EQ(Dos(t, "util/longfi~1.tex"), "\\UTIL\\LONGFI~2.TEX");  // taken already: a new one
  EXPECT_EQ(Dos(t, "util/Long File Name.textile"), "\\UTIL\\LONGFI~3.TEX");
  // With the leading dot gone, the stem is empty and becomes "_"; the non-ASCII bytes on the next
  // line fall out the same way, leaving only T.
  EXPECT_EQ(Dos(t, "util/.profile"), "\\UTIL\\_~1.PRO");
  EXPECT_EQ(Dos(t, "util/\xE9t\xE9.txt"), "\\UTIL\\T~1.TXT");
  EXPECT_EQ(Dos(t, "Documents and Settings/x"), "\\DOCUME~1\\X");
  // A long folder name seen again maps to the short form it got the first time, not to a new tail.
  EXPECT_EQ(Dos(t, "Documents and Settings/y"), "\\DOCUME~1\\Y");  // the same folder again
  EXPECT_EQ(Dos(t, "Documents and More/x"), "\\DOCUME~2\\X");
  EXPECT_EQ(Dos(t, "top level.c"), "\\TOPLEV~1.C");
}

TEST(ShortNameTable, TailsGrowIntoTheStem) {
  ShortNameTable t;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back(Dos(t, "verylongname.txt"));
  // The stem is cut so that stem and tail together stay at eight characters: six letters for ~1 to
  // ~9, and five once the tail reaches ~10.
  EXPECT_EQ(names[0], "\\VERYLO~1.TXT");
  EXPECT_EQ(names[8], "\\VERYLO~9.TXT");
  EXPECT_EQ(names[11], "\\VERYL~12.TXT");
}

TEST(ShortNameTable, SameMembersInSameOrderGetSameNames) {
  const std::vector<std::string> members = {"a b/c d",    "a b/c d",      "A B/C D",
                                            "x/y.tar.gz", "x/y.tar.gz.1", "a b/C D"};
  ShortNameTable first, second;
  // Two separate tables fed the same members in the same order must give the same short forms,
  // duplicates and case variants included.
  for (const std::string& m : members) EXPECT_EQ(Dos(first, m), Dos(second, m)) << m;
}

}  // namespace
}  // namespace splbay::tape
