// The driver's own steps, shared by its runs of one drawing, of a batch and of a slide library.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/conversion_context.h"
#include "core/error.h"
#include "platform/platform.h"

namespace dwg2sld {

// The modes of a run: one drawing, a batch of drawings, or a slide library made or updated, listed or pruned.
enum class Mode { Lone, Batch, Library, Listing, Removal };

struct CommandLine {
  Mode RunMode = Mode::Lone;
  bool AllReleases = false;
  std::string Library;  // the library's name as typed, for the modes that name one
  std::vector<std::string> Names;
};

// How one drawing ended, short of a fatal failure.
struct DrawingEnd {
  int Status = 0;    // 0, or 5 for a refusal
  int NotFound = 0;  // the error number of "cannot be found", or 0
};

// Upper-cases a to z only.
void UpperCase(std::string& name);

// Opens the drawing once to show that it can be read. Anything the name leads to that is not a plain file is
// refused as access denied, also when it could not be opened (a socket cannot be).
int ProbeDrawing(Platform& platform, const std::string& name, ProbeResult* probe);

// The input probe, then the transcript head: false, with the "cannot be found" message kept and end->NotFound
// set, when the probe fails. Sets DrawingName to the name as typed, by which the drawing is opened.
bool ProbeAndPrintHead(ConversionContext& context, const std::string& name, ProbeResult* probe, DrawingEnd* end);

// The drawing's own sequence: opened, its release, its preview directory, its preview converted or the blank
// slide, the stamp where the slide is not stamped yet (and is no library's), closed.
Error ProcessDrawing(ConversionContext& context);

// Adds "Runtime error NNN at OOOO:SSSS." and a line end to the console text.
void PrintReport(ConversionContext& context, const Error& failure);

// Ends one argument of a batch or library run: after a fatal failure its slide in progress is thrown away and its
// report added; then its console text goes out in one write. False when that write failed, which ends the run
// with *status.
bool EndArgument(ConversionContext& context, const Error& failure, int* status);

// The status of a batch or library run: that of the first argument that did not end with 0.
struct BatchStatus {
  int First = 0;
  // An argument's end: its fatal failure's number, else that of "cannot be found", else its status.
  void Note(const Error& failure, const DrawingEnd& end);
};

// The progress line of a run of several arguments, on standard error when it is a terminal, rewritten in place.
class Progress {
 public:
  Progress(Platform& platform, std::size_t count);
  void Show(std::size_t index, const std::string& name);
  void Clear();

 private:
  Platform& platform_;
  std::size_t count_;
  bool shown_;
};

// The library runs (library_run.cpp): --library, --list and --remove.
int RunLibrary(ConversionContext& context, const CommandLine& line);
int RunListing(ConversionContext& context, const CommandLine& line);
int RunRemoval(ConversionContext& context, const CommandLine& line);

}  // namespace dwg2sld
