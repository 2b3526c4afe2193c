// Fuzzes the translation for a UTF-8 caller both ways: the keys decoded from what the caller
// sends and the bytes translated for the caller's screen are the same however the input is split
// into reads or sends, and a key never comes from nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/line/caller_charset.h"

namespace {

std::string Keys(splbay::Utf8KeyState& state, std::string_view in) {
  std::string keys;
  for (char c : in) splbay::DecodeUtf8Key(state, static_cast<unsigned char>(c), keys);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace splbay;
  if (size < 1) return 0;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = std::min<size_t>(data[0] % size, in.size());

  Utf8KeyState whole_keys;
  const std::string keys = Keys(whole_keys, in);
  Utf8KeyState split_keys;
  std::string split = Keys(split_keys, in.substr(0, cut));
  split += Keys(split_keys, in.substr(cut));
  if (keys != split) std::abort();
  if (keys.size() > in.size()) std::abort();
  // Plain ASCII comes through as itself.
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto k = static_cast<unsigned char>(keys[i]);
    if (k < 0x80 && k != '?' && in.find(static_cast<char>(k)) == std::string_view::npos)
      std::abort();
  }

  Utf8OutputState whole_out;
  const std::string out = CallerUtf8Bytes(whole_out, in);
  Utf8OutputState split_out;
  std::string split_text = CallerUtf8Bytes(split_out, in.substr(0, cut));
  split_text += CallerUtf8Bytes(split_out, in.substr(cut));
  if (out != split_text) std::abort();
  if (out.size() < in.size()) std::abort();
  // Each byte becomes at most three bytes (a full clear, four bytes, gets three more: ESC [ H).
  if (out.size() > 3 * in.size()) std::abort();
  return 0;
}
