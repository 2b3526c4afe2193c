// The 8x8 font of the big banners, codes 32 to 127.
#pragma once

#include <cstdint>

namespace splbay {

extern const uint8_t kBigFont[96][8];

}  // namespace splbay
