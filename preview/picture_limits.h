// The limits of the pictures that --all-releases converts, bitmap or PNG alike.
#pragma once

#include <cstdint>

namespace dwg2sld {

// The largest preview the CAD program writes (2560 x 2560 pixels), and the most bytes of its data.
inline constexpr std::int64_t kMaxPicturePixels = 6553600;
inline constexpr std::int64_t kMaxPictureDataSize = 33554432;

}  // namespace dwg2sld
