#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace splbay::e2e {

// A terminal emulator that renders what a side received.
class VtScreen {
 public:
  struct Cell {
    std::u32string text;  // the cell's characters (one, usually)
    int fg = 7;           // PC colour number 0-15 (bold lifts 0-7 to 8-15)
    int bg = 0;           // PC colour number 0-7
    bool blink = false;
    bool bold = false;
  };

  VtScreen(int rows = 25, int cols = 80, bool utf8 = false);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  static bool Available();
  void Feed(std::string_view bytes);
  // What the terminal answered to what it was fed (cursor-position reports), since the last call.
  std::string TakeReplies();
  // A row (1-based) as UTF-8 text, trailing blanks removed.
  std::string Row(int row) const;
  Cell At(int row, int col) const;  // 1-based
  std::string Dump() const;         // all rows, for failure messages
  int rows() const { return rows_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int rows_;
  int cols_;
};

}  // namespace splbay::e2e
