// The sysop's terminal may have any height: the status rows go to its bottom, on 24 rows the
// status line's first row alone, and a resize re-lays the screen. The shadow screen keeps its 25
// rows whatever the terminal shows.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "door/app/reset_state.h"
#include "door/console/local_screen.h"
#include "door/io/status_line.h"
#include "door/platform/posix_platform.h"
#include "door/session_record.h"
#include "tests/support/fake_platform.h"

namespace splbay {
namespace {

class TerminalSizeTest : public testing::DoorTest {
 protected:
  TerminalSizeTest() {
    RemoteSession();
    g_session.caller_name = "JOHN DOE";
    g_session.times_on = 5;
  }
  void Start(int rows) {
    console.rows = rows;
    LocalScreenStart();
    console.output.clear();
  }
  // Every terminal row the output placed the cursor on.
  static std::set<int> RowsPlaced(const std::string& out) {
    std::set<int> rows;
    std::regex cup("\x1b\\[(\\d+);\\d+H");
    for (std::sregex_iterator it(out.begin(), out.end(), cup), end; it != end; ++it)
      rows.insert(std::stoi((*it)[1]));
    return rows;
  }
  static bool Has(const std::string& out, const std::string& text) {
    return out.find(text) != std::string::npos;
  }
};

TEST_F(TerminalSizeTest, StatusRowsSitOnTheLastRowsOfTheTerminal) {
  struct Case {
    int rows;
    std::set<int> status_rows;  // terminal rows written below the text window
    std::string window;         // scroll region while the bar is drawn
  } cases[] = {
      {25, {24, 25}, "\x1b[1;25r"},
      {24, {24}, "\x1b[1;24r"},
      {40, {39, 40}, "\x1b[1;40r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Start(c.rows);
    DrawStatusLine();
    std::set<int> below;
    for (int r : RowsPlaced(console.output))
      if (r > 23) below.insert(r);
    EXPECT_EQ(below, c.status_rows);
    EXPECT_TRUE(Has(console.output, c.window));
    EXPECT_TRUE(Has(console.output, "\x1b[1;23r")) << "the text window stays 23 rows";
    // The status line's first row, with the caller's name, shows in every case.
    std::string first_row = "\x1b[" + std::to_string(*c.status_rows.begin()) + ";3H";
    size_t at = console.output.find(first_row);
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(Has(console.output.substr(at, 40), "JOHN DOE"));
    EXPECT_EQ(Has(console.output, "Times On="), c.rows >= 25) << "the second row's fields";
    // The shadow keeps both rows for the saved screen whatever the terminal shows.
    EXPECT_NE(LocalRowText(24).find("JOHN DOE"), std::string::npos);
    EXPECT_NE(LocalRowText(25).find("Times On="), std::string::npos);
  }
}

TEST_F(TerminalSizeTest, KeyHelpShowsOnATwentyFourRowTerminal) {
  Start(24);
  DrawSysopKeyHelp();
  EXPECT_TRUE(Has(console.output, "\x1b[24;1H")) << "the key list row";
  EXPECT_FALSE(Has(console.output, "F10=Chat")) << "the function-key row has no room";
  EXPECT_NE(LocalRowText(25).find("F10=Chat"), std::string::npos);
}

TEST_F(TerminalSizeTest, AResizeReLaysTheScreenOnce) {
  Start(25);
  LocalWrite("\x1b[5;1fhello");
  DrawStatusLine();
  console.output.clear();
  EXPECT_FALSE(LocalCheckResize()) << "nothing changed";
  EXPECT_EQ(console.output, "");

  console.rows = 30;
  EXPECT_TRUE(LocalCheckResize());
  const std::string repaint = console.output;
  EXPECT_TRUE(Has(repaint, "\x1b[2J"));
  EXPECT_TRUE(Has(repaint, "hello")) << "the text window comes back";
  std::set<int> placed = RowsPlaced(repaint);
  EXPECT_TRUE(placed.count(29) && placed.count(30)) << repaint;
  EXPECT_FALSE(placed.count(24) || placed.count(25)) << "rows 24 to 28 stay empty";
  EXPECT_TRUE(Has(repaint, "\x1b[1;23r")) << "the text window stays 23 rows";
  console.output.clear();
  EXPECT_FALSE(LocalCheckResize());

  console.rows = 24;
  EXPECT_TRUE(LocalCheckResize());
  placed = RowsPlaced(console.output);
  EXPECT_TRUE(placed.count(24));
  EXPECT_FALSE(placed.count(25) || placed.count(29) || placed.count(30));
}

// SPLBAY_CHARSET names the terminal's character set whatever the locale says; without it the
// locale decides.
TEST(ConsoleCharset, TheEnvironmentNamesItWhenTheLocaleSaysOtherwise) {
  struct Case {
    const char* charset;  // nullptr: not set
    const char* locale;
    bool utf8;
  } cases[] = {
      {"UTF-8", "C", true},        {"utf8", "C", true},        {"CP437", "C.UTF-8", false},
      {"cp437", "C.UTF-8", false}, {nullptr, "C.UTF-8", true}, {nullptr, "C", false},
      {"KOI8-R", "C.UTF-8", true},  // a name the door does not know: the locale decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset ? c.charset : "(unset)") + " " + c.locale);
    if (c.charset) {
      setenv("SPLBAY_CHARSET", c.charset, 1);
    } else {
      unsetenv("SPLBAY_CHARSET");
    }
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(MakePosixConsole(false)->Utf8(), c.utf8);
  }
  unsetenv("SPLBAY_CHARSET");
  unsetenv("LC_ALL");
  setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace splbay
