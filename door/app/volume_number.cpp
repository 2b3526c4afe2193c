#include "door/app/volume_number.h"

namespace splbay {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<int64_t> ParseVolumeNumber(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);

  size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  std::string digits;  // whole part and fraction, the point taken out
  int64_t scale = 0;   // the power of ten the digits are to be multiplied by
  while (i < text.size() && IsDigit(text[i])) digits += text[i++];
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      digits += text[i++];
      --scale;
    }
  }
  if (digits.empty()) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
    int64_t exponent = 0;
    while (i < text.size() && IsDigit(text[i])) {
      // Beyond this no digit string the door reads can reach a volume number again; the count
      // only has to stay large.
      if (exponent < 1'000'000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    scale += exp_negative ? -exponent : exponent;
  }
  if (i != text.size()) return std::nullopt;

  size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return 0;
  digits.erase(0, lead);
  // Digits below the units must all be zeros: 13.50 is not a whole number, 1350E-2 neither.
  while (scale < 0) {
    if (digits.back() != '0') return std::nullopt;
    digits.pop_back();
    ++scale;
  }
  if (static_cast<int64_t>(digits.size()) + scale > 10) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  for (; scale > 0; --scale) value *= 10;
  if (value > kLargestVolumeNumber) return std::nullopt;
  return negative ? -value : value;
}

std::string VolumeNumberText(int64_t number) {
  return std::to_string(number);
}

bool SameVolumeNumber(std::string_view a, std::string_view b) {
  std::optional<int64_t> x = ParseVolumeNumber(a);
  return x && x == ParseVolumeNumber(b);
}

}  // namespace splbay
