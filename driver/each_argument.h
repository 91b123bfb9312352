// What a run is asked for, its loop over the arguments and its console, and an argument's exit status by mode.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/conversion_context.h"
#include "driver/pipeline.h"
#include "platform/platform.h"

namespace dwg2sld {

// The modes of a run: one drawing, a batch of drawings, or a slide library made or updated, listed, pruned or
// taken apart. The command line's table of runs holds one for each, in this order.
enum class Mode { Lone, Batch, Library, Listing, Removal, Extraction };
inline constexpr Mode kLastMode = Mode::Extraction;

struct CommandLine {
  Mode RunMode = Mode::Lone;
  bool AllReleases = false;
  bool Entities = false;
  std::string Library;  // the library's name as typed, for the modes that name one
  std::vector<std::string> Names;
};

// The options of the command line that every drawing's conversion reads.
inline void TakeOptions(const CommandLine& line, ConversionContext& context) {
  context.AllReleases = line.AllReleases;
  context.Entities = line.Entities;
}

// The exit status of an argument's end in a mode: its number, but 0 for "cannot be found" in a lone run.
int ExitStatus(const ArgumentEnd& end, Mode mode);

// How a run's loop over its arguments ended.
struct LoopEnd {
  int Status = 0;        // that of the first argument that did not end with 0, or that of the write below
  bool Stopped = false;  // a console write failed, which ends the run at once
};

// The console of a run of several arguments (--batch, --library), through each of its writes: where there are
// several arguments and standard error is a terminal, the progress line shows which one the run is at and is
// cleared before every console write; a text that ends without a line end gets one before any later text.
class RunConsole final : public ConsoleTurns {
 public:
  RunConsole(Platform& platform, std::size_t count);

  // The progress line for the argument at index (from 0), rewritten in place.
  void Show(std::size_t index, const std::string& name);
  // The progress line taken off the screen, where it stands.
  void Clear();
  // Before each write: the progress line cleared, and a line end first where the text before left its line open.
  void BeforeWrite(std::string& text) override;

 private:
  Platform& platform_;
  std::size_t count_;
  bool progress_;           // the progress line is shown at all
  bool onScreen_ = false;   // it stands on the screen now
  bool afterText_ = false;  // it follows the text of a line left open, at the cursor saved before it
  bool lineOpen_ = false;   // the last text written ended without a line end
};

// Runs each of names through the pipeline into destination, in order, each in a context of its own that carries
// the line's options and, where given, the run's console.
LoopEnd ForEachArgument(Platform& platform, const CommandLine& line, std::span<const std::string> names,
                        Destination& destination, RunConsole* console = nullptr);

}  // namespace dwg2sld
