// The PC text-mode colour numbers that DisplayText and the local screen take.
#pragma once

namespace splbay {

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kWhite = 7;
// The bright forms of the eight above.
constexpr int kDarkGrey = 8;
constexpr int kBrightBlue = 9;
constexpr int kBrightGreen = 10;
constexpr int kBrightCyan = 11;
constexpr int kBrightRed = 12;
constexpr int kBrightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;
// Added to a foreground colour of the local screen: the text blinks.
constexpr int kBlinking = 16;

}  // namespace splbay
