// The run of one conversion: arguments, names, probes, the drawing's sequence and the failure report.
#pragma once

#include <string>
#include <vector>

#include "core/conversion_context.h"
#include "core/error.h"
#include "platform/platform.h"

namespace dwg2sld {

// Runs the converter on the arguments after the program name and returns the exit status.
int RunConverter(Platform& platform, const std::vector<std::string>& arguments);

// The slide's name from the drawing's: the last path component upper-cased, its extension replaced by "sld".
std::string DeriveSlideName(const std::string& drawingName);

// Prints the report of a fatal failure, throws away a slide in progress and returns the exit status.
int RuntimeErrorReport(ConversionContext& context, const Error& failure);

}  // namespace dwg2sld
