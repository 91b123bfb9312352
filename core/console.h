// Console output of the transcript: kept while the run works and written at its end in one piece, so that runs
// side by side on one console never mix their lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/conversion_context.h"
#include "core/error.h"

namespace dwg2sld {

inline constexpr std::string_view kLineEnd = "\r\n";

// Starts the run's console text; where names the place of its one write, should that write fail.
void StartConsoleText(ConversionContext& context, std::string_view text, Location where);
// Adds to the console text.
void PrintText(ConversionContext& context, std::string_view text);
// Writes the console text kept so far, and empties it.
Error WriteConsoleText(ConversionContext& context);

// Appends the value in decimal, with "-" in front of a negative one.
void AppendNumber(std::string& text, std::int64_t value);

}  // namespace dwg2sld
