// What a run is asked for, the loop of a run over its arguments, and an argument's exit status in each mode.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/conversion_context.h"
#include "driver/pipeline.h"
#include "platform/platform.h"

namespace dwg2sld {

// The modes of a run: one drawing, a batch of drawings, or a slide library made or updated, listed or pruned.
// The command line's table of runs holds one for each, in this order.
enum class Mode { Lone, Batch, Library, Listing, Removal };
inline constexpr Mode kLastMode = Mode::Removal;

struct CommandLine {
  Mode RunMode = Mode::Lone;
  bool AllReleases = false;
  std::string Library;  // the library's name as typed, for the modes that name one
  std::vector<std::string> Names;
};

// The exit status of an argument's end in a mode: its number, but 0 for "cannot be found" in a lone run.
int ExitStatus(const ArgumentEnd& end, Mode mode);

// How a run's loop over its arguments ended.
struct LoopEnd {
  int Status = 0;        // that of the first argument that did not end with 0, or that of the write below
  bool Stopped = false;  // a console write failed, which ends the run at once
};

// Runs each of names through the pipeline into destination, in order, each in a context of its own that carries
// the line's options, with the progress line where there are several.
LoopEnd ForEachArgument(Platform& platform, const CommandLine& line, std::span<const std::string> names,
                        Destination& destination);

}  // namespace dwg2sld
