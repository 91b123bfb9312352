// The converter's entry: a run over the arguments of the command line, and the pieces its tests reach.
#pragma once

#include <string>
#include <vector>

#include "driver/pipeline.h"
#include "platform/platform.h"

namespace dwg2sld {

// Runs the converter on the arguments after the program name and returns the exit status.
int RunConverter(Platform& platform, const std::vector<std::string>& arguments);

}  // namespace dwg2sld
