// Volume numbers by value: every spelling of one number is one volume, and anything that is not
// a whole number is no volume.
#include "door/app/volume_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace splbay {
namespace {

// Leading zeros, a zero fraction, an exponent written with E or D, a sign and surrounding blanks
// all parse to the whole number. For example "130D-1" is 13, while "1350E-2" is 13.5 and gives
// nothing. Values past 2147483647, tabs, hex and trailing characters give nothing too.
// "0E999999999" is still 0 despite its huge exponent.
TEST(ParseVolumeNumber, SpellingsOfOneNumberAndWhatIsNoNumber) {
  struct Case {
    std::string text;
    std::optional<int64_t> number;
  } cases[] = {
      {"13", 13},
      {"013", 13},
      {"0013", 13},
      {"13.0", 13},
      {"13.", 13},
      {"13.000", 13},
      {"1.3E1", 13},
      {"1.3e+1", 13},
      {"130D-1", 13},
      {"+13", 13},
      {"  13  ", 13},
      {"-3", -3},
      {"0", 0},
      {"-0", 0},
      {"0.0", 0},
      {"0E999999999", 0},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"2147483648", std::nullopt},
      {"1E10", std::nullopt},
      {"1E99999999999999999999", std::nullopt},
      {"00000000000000000000007", 7},
      {"13.5", std::nullopt},
      {"1350E-2", std::nullopt},
      {"1.35E1", std::nullopt},
      {".5", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"E1", std::nullopt},
      {"1E", std::nullopt},
      {"1E+", std::nullopt},
      {"13A", std::nullopt},
      {"ABC", std::nullopt},
      {"1 3", std::nullopt},
      {"13\t", std::nullopt},
      {"13&X", std::nullopt},
      {"13%", std::nullopt},
      {"--13", std::nullopt},
      {"0x1A", std::nullopt},
      {"&H1A", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseVolumeNumber(c.text), c.number) << '"' << c.text << '"';
  }
}

// Two texts are the same volume only if both parse to the same value, so two identical texts that
// are not numbers still don't match.
TEST(ParseVolumeNumber, PlainTextAndComparison) {
  EXPECT_EQ(VolumeNumberText(13), "13");
  EXPECT_EQ(VolumeNumberText(-3), "-3");
  EXPECT_TRUE(SameVolumeNumber("13", "013"));
  EXPECT_TRUE(SameVolumeNumber(" 13.0", "1.3E1"));
  EXPECT_FALSE(SameVolumeNumber("13", "130"));
  EXPECT_FALSE(SameVolumeNumber("VOL", "VOL")) << "text that is no number is no volume number";
  EXPECT_FALSE(SameVolumeNumber("", ""));
}

}  // namespace
}  // namespace splbay
