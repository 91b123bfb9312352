// Console output of the transcript: written at once, every failure checked.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/conversion_context.h"
#include "driver/error.h"

namespace dwg2sld {

inline constexpr std::string_view kLineEnd = "\r\n";

Error PrintText(ConversionContext& context, std::string_view text, Location where);
Error PrintNumber(ConversionContext& context, std::int64_t value, Location where);

}  // namespace dwg2sld
