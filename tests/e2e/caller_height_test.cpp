// Callers on today's terminals: a Telnet client that reports 24, 25 or 40 rows reads every search
// hit and every listing line at each pause, as a 24-row caller does; a channel caller whose
// terminal keeps the cursor where it was on a clear still sees each screen file from row 1.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/bbs_launcher.h"
#include "tests/e2e/door_harness.h"

namespace splbay::e2e {
namespace {

std::string CatalogueLine(const std::string& name, int size) {
  std::string line = (name + std::string(12, ' ')).substr(0, 12);
  std::string size_text = std::to_string(size);
  line += std::string(14 - size_text.size(), ' ') + size_text;
  return line + "  03-14-93   12:00a    \\DATA\\";
}

std::string Numbered(const char* format, int n) {
  char name[16];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// Volume 1: ten HIT files among others; volume 2: 45 files, two pauses.
std::string HeightCatalogue() {
  std::vector<std::string> lines = {"************Volume # 1", "************ 20,000"};
  for (int i = 1; i <= 10; ++i) {
    lines.push_back(CatalogueLine(Numbered("HIT%02d.DAT", i), 100 + i));
    lines.push_back(CatalogueLine(Numbered("OTHER%02d.TXT", i), 200 + i));
  }
  lines.push_back("************Volume # 2");
  lines.push_back("************ 45,000");
  for (int i = 1; i <= 45; ++i)
    lines.push_back(CatalogueLine(Numbered("V2F%03d.DAT", i), 1000 + i));
  return JoinLines(lines);
}

// How many of the names a screen shows.
int Readable(const VtScreen& vt, const std::vector<std::string>& names, std::string& missing) {
  int seen = 0;
  for (const std::string& name : names) {
    bool found = false;
    for (int row = 1; row <= vt.rows() && !found; ++row)
      found = vt.Row(row).find(name) != std::string::npos;
    if (found) {
      ++seen;
    } else {
      missing += name + " ";
    }
  }
  return seen;
}

std::vector<std::string> Names(const char* format, int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) names.push_back(Numbered(format, i));
  return names;
}

// A Telnet caller of `rows` rows on a socket named in DOOR32.SYS, at the main menu.
struct TallCaller {
  BbsNode node;
  std::unique_ptr<TelnetClient> client;
  int rows;
  explicit TallCaller(int rows_, const std::string& main_screen = "") : rows(rows_) {
    client = std::make_unique<TelnetClient>(node.port(), rows);
    // Answers the door's cursor-position requests as a terminal of this height would.
    client->screen().Emulate(rows, false);
    const int handle = node.Accept();
    EXPECT_GE(handle, 3);
    for (const auto& [name, text] : NodeFiles("DOOR32.SYS")) node.dir().Write(name, text);
    node.dir().Write("TAPELIST.LST", HeightCatalogue());
    node.dir().Write("VOLUMEG", "\x1b[1;1fVOLUMES 1 AND 2 ON LINE\r\n\x1a");
    if (!main_screen.empty()) node.dir().Write("MainG", main_screen);
    node.dir().Write("DOOR32.SYS", Door32Sys(2, handle, 1));
    node.StartDoor({"SPLBAY.DOR"}, handle);
  }
  Terminal& screen() { return client->screen(); }
  void Render(VtScreen& vt) {
    screen().Settle(0.3);
    client->Render(vt);
  }
};

testing::AssertionResult ToMenu(Terminal& caller) {
  if (auto r = caller.ReadUntil(") to Continue "); !r) return r;
  caller.Type("\r");
  return caller.ReadUntil("> Menu Command? ");
}

TEST(CallerHeight, EveryHitAndListingLineIsReadableAtEachPause) {
  if (!TelnetClient::Available() || !VtScreen::Available())
    GTEST_SKIP() << "needs /usr/bin/telnet and libvterm";
  for (int rows : {24, 25, 40}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    TallCaller call(rows);
    Terminal& screen = call.screen();
    ASSERT_TRUE(ToMenu(screen));

    screen.Type("L");
    ASSERT_TRUE(screen.ReadUntil("to Quit) "));
    screen.Type("HIT\r");
    ASSERT_TRUE(screen.ReadUntil(" Restore) "));
    {
      VtScreen vt(rows, 80, false);
      call.Render(vt);
      std::string missing;
      EXPECT_EQ(Readable(vt, Names("HIT%02d.DAT", 1, 10), missing), 10)
          << "hits not on the screen: " << missing << "\n"
          << vt.Dump();
      EXPECT_NE(vt.Row(23).find("Restore)"), std::string::npos) << vt.Dump();
    }
    screen.Type("\r");
    ASSERT_TRUE(screen.ReadUntil("> Menu Command? "));

    screen.Type("F");
    ASSERT_TRUE(screen.ReadUntil("to Quit) "));
    screen.Type("2\r");
    for (int page = 0; page < 2; ++page) {
      ASSERT_TRUE(screen.ReadUntil("on Stop ) ")) << "page " << page + 1;
      VtScreen vt(rows, 80, false);
      call.Render(vt);
      std::string missing;
      EXPECT_EQ(Readable(vt, Names("V2F%03d.DAT", 22 * page + 1, 22 * page + 22), missing), 22)
          << "page " << page + 1 << ", lines not on the screen: " << missing << "\n"
          << vt.Dump();
      screen.Type("\r");
    }
    ASSERT_TRUE(screen.ReadUntil("to Quit ) > "));
    {
      VtScreen vt(rows, 80, false);
      call.Render(vt);
      std::string missing;
      EXPECT_EQ(Readable(vt, {"V2F045.DAT"}, missing), 1) << vt.Dump();
    }
    screen.Type("\r");
    ASSERT_TRUE(screen.ReadUntil("> Menu Command? "));
    screen.Type("q");
    EXPECT_EQ(call.node.WaitExit(10).code, 254);
    screen.Settle(0.2, 2);
    // A 24-row caller gets no scroll region at all; a taller one gets it and it is given back.
    const std::string all = screen.All();
    const bool region = all.find("\x1b[1;24r") != std::string::npos;
    EXPECT_EQ(region, rows > 24) << Escaped(all.substr(0, 400));
    EXPECT_EQ(all.find("\x1b[r") != std::string::npos, rows > 24);
  }
}

// The BBS translates the door's output and hides the UTF-8 probe, so the door speaks code page
// 437; the terminal behind it (xterm, PuTTY) leaves the cursor where it was on ESC[2J.
TEST(CallerHeight, ChannelCallerSeesEachScreenFileFromRowOne) {
  if (!TelnetClient::Available() || !VtScreen::Available())
    GTEST_SKIP() << "needs /usr/bin/telnet and libvterm";
  // A menu screen that relies on the clear to put it at the top, as most screen files do.
  const std::string menu = "TAPE VAULT MAIN MENU\r\n(F)ind (L)ocate (Q)uit\r\n\x1a";
  for (int rows : {24, 25}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    TallCaller call(rows, menu);
    Terminal& screen = call.screen();
    ASSERT_TRUE(ToMenu(screen));
    VtScreen vt(rows, 80, false);
    call.Render(vt);
    EXPECT_EQ(vt.Row(1), "TAPE VAULT MAIN MENU") << vt.Dump();
    EXPECT_EQ(vt.Row(2), "(F)ind (L)ocate (Q)uit") << vt.Dump();
    EXPECT_NE(screen.All().find("\x1b[2J\x1b[H"), std::string::npos);
    screen.Type("q");
    EXPECT_EQ(call.node.WaitExit(10).code, 254);
  }
}

}  // namespace
}  // namespace splbay::e2e
