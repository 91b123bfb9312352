// The drawing colour numbers and their colours.
#pragma once

#include <cstdint>

namespace dwg2sld {

struct ColorNumberRgb {
  std::uint8_t Red;
  std::uint8_t Green;
  std::uint8_t Blue;
};

// Indexed by colour number; entry 0 is a placeholder, since 0 means "not drawn".
extern const ColorNumberRgb kColorNumberTable[256];

}  // namespace dwg2sld
