/*
 * Checks ShowHelp, the help menu. Its page comes from a file named HELP plus the colour suffix; a
 * letter key, upper-cased, shows that letter's page and then waits at a Press prompt, and any
 * other key returns at once.
 */
#include <gtest/gtest.h>

#include "door/app/catalogue_commands.h"
#include "tests/door/app/catalogue_fixture.h"

namespace splbay::testing {
namespace {

// Pages for the colour suffix G, each named by its key letter placed before the suffix;
// minutes_left is set so the prompt can show it.
class HelpTest : public CatalogueTest {
 protected:
  HelpTest() {
    files.files["HELPG"] = "HELP MENU PAGE\x1a";
    files.files["HELPRG"] = "RESTORE HELP PAGE\x1a";
    files.files["HELPFG"] = "VOLUME HELP PAGE\x1a";
    files.files["HELPGQHG"] = "LEAVING HELP PAGE\x1a";
    g_session.minutes_left = 42;
  }
};

const char kHelpPrompt[] = "Menu Command?, <Enter> to quit > ";

TEST_F(HelpTest, LetterShowsItsPageThenPauses) {
  WhenShown(kHelpPrompt, "r");
  WhenShown(kPressEnter, "\r");
  ShowHelp();
  std::string seen = Seen();
  EXPECT_NE(seen.find("HELP MENU PAGE"), std::string::npos);
  EXPECT_NE(seen.find("( 42 min. left ) Enter Help Menu Command?, <Enter> to quit > "),
            std::string::npos)
      << seen;
  EXPECT_GT(seen.find("RESTORE HELP PAGE"), seen.find(kHelpPrompt));
  EXPECT_GT(seen.find(kPressEnter), seen.find("RESTORE HELP PAGE"));
  EXPECT_EQ(Unanswered(), 0u);
}

// G, h and Q all show the same page, the one stored as HELPGQHG.
TEST_F(HelpTest, GHAndQShareOnePage) {
  for (std::string key : {"G", "h", "Q"}) {
    line.sent.clear();
    WhenShown(kHelpPrompt, key);
    WhenShown(kPressEnter, "\r");
    ShowHelp();
    EXPECT_NE(Seen().find("LEAVING HELP PAGE"), std::string::npos) << key;
    EXPECT_EQ(Unanswered(), 0u) << key;
  }
}

// Neither a key without a page nor Enter shows a page after the prompt or waits at a Press prompt.
TEST_F(HelpTest, OtherKeysAndEnterGoStraightBack) {
  for (std::string key : {"X", "\r"}) {
    line.sent.clear();
    WhenShown(kHelpPrompt, key);
    ShowHelp();
    std::string seen = Seen();
    EXPECT_EQ(seen.find("HELP PAGE", seen.find(kHelpPrompt)), std::string::npos);
    EXPECT_EQ(seen.find(kPressEnter), std::string::npos);
  }
}

// With no colour suffix, the plain pages HELP and HELPF are shown.
TEST_F(HelpTest, PlainPagesWithoutColour) {
  g_app.colour_suffix = "";
  files.files["HELP"] = "PLAIN MENU\x1a";
  files.files["HELPF"] = "PLAIN VOLUME HELP\x1a";
  WhenShown(kHelpPrompt, "F");
  WhenShown(kPressEnter, "\r");
  ShowHelp();
  EXPECT_NE(Seen().find("PLAIN MENU"), std::string::npos);
  EXPECT_NE(Seen().find("PLAIN VOLUME HELP"), std::string::npos);
}

}  // namespace
}  // namespace splbay::testing
