// The modes of a run, each one function of the same shape: lone and batch, and the slide library's four.
#pragma once

#include "core/conversion_context.h"
#include "driver/each_argument.h"

namespace dwg2sld {

// A mode's run over the command line, in the context of the run; returns the exit status.
using ModeRun = int (*)(ConversionContext& context, const CommandLine& line);

// The first name is the drawing, the second the slide, any further one ignored.
int RunLone(ConversionContext& context, const CommandLine& line);
// Every name a drawing, each run as it would run alone, its slide beside it.
int RunBatch(ConversionContext& context, const CommandLine& line);
// Every name a drawing or a slide file, whose slides go into the library, made or updated.
int RunLibrary(ConversionContext& context, const CommandLine& line);
// The library's slides listed: name, a tab, size in bytes.
int RunListing(ConversionContext& context, const CommandLine& line);
// The slides of every name removed from the library.
int RunRemoval(ConversionContext& context, const CommandLine& line);
// The slides of every name, or all of them, written out of the library to files of their own.
int RunExtraction(ConversionContext& context, const CommandLine& line);

}  // namespace dwg2sld
