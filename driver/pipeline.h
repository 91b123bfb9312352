// The pipeline of one argument: probe, transcript head, refusals, the drawing made into a slide, its end.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/conversion_context.h"
#include "core/error.h"
#include "slide/library_file.h"
#include "slide/slide_collector.h"

namespace dwg2sld {

// How one argument ended; its number (Cause) is the one the exit status is made from.
enum class Outcome {
  Done,       // its slide written or taken, or its blank slide, or no slide for a classic 4-bit preview: 0
  NotFound,   // "cannot be found N": N
  Refused,    // its slide may not be written or taken: 5
  Failed,     // a fatal failure, reported: its number
  Unwritten,  // its console text could not be written, which ends the run: that write's number
};

struct ArgumentEnd {
  Outcome What = Outcome::Done;
  Error Cause{};
};

// A slide library run's destination: the library as judged, the slides collected for it, the members taken, the
// library's name as typed, and its size as it would be written with them.
struct LibraryTarget {
  const LibraryFile& Library;
  SlideCollector& Collector;
  std::vector<LibraryMember> Taken;
  std::string Name;
  std::int64_t Size = 0;
};

// Where an argument's slide goes.
struct Destination {
  // A lone run's slide name as given, or empty to derive it from the drawing's.
  std::string SlideName;
  // The slide names given so far in a run of several arguments, one of which a name given twice is refused; null
  // for a lone run.
  std::set<std::string>* Given = nullptr;
  // For a library run, the library; null for a slide file beside the drawing.
  LibraryTarget* Library = nullptr;
  // Whether the run goes on after this argument: what a failed one left open is then closed.
  bool RunGoesOn = false;
};

// A run of --extract over its names: the library as judged, its name as typed, and the entries the run took.
struct ExtractionTarget {
  const LibraryFile& Library;
  const std::string& LibraryName;
  std::vector<bool> Taken;  // by entry, in directory order
};

// One name of --extract (as given, upper-cased, or an entry's own): looked up in the library, the first entry of
// that name as library names compare; refused when the run took that entry already or when the name would lead out
// of the current folder; otherwise its transcript head, NAME.sld, then the refusals of what stands at NAME.sld and
// the slide's bytes written there as a lone run writes its slide; ended as any argument is.
ArgumentEnd ExtractNamedSlide(ConversionContext& context, const std::string& name, ExtractionTarget& target);

// One argument's whole run: probed, its transcript head, refused or converted into its destination, ended (after a
// fatal failure its slide in progress thrown away and its report added; then its console text out in one write).
ArgumentEnd RunArgument(ConversionContext& context, const std::string& name, Destination& destination);

// In a run of several arguments (one with a console of its own), ends the argument's text so far with a line end
// where its last line is still open, so that a line of its own may follow (a refusal after the drawing's text);
// a lone run's text stays as it is.
void EndOpenLine(ConversionContext& context);

// The slide's name from the drawing's: the last path component upper-cased, its extension replaced by "sld".
std::string DeriveSlideName(const std::string& drawingName);

// Prints the report of a fatal failure, throws away a slide in progress and returns the exit status.
int RuntimeErrorReport(ConversionContext& context, const Error& failure);

// The message of a name that cannot be opened: "file NAME cannot be found N" and a line end.
std::string NotFoundText(const std::string& name, int number);

// Writes "parameter missing" as the run's one text and returns the exit status.
int ParameterMissing(ConversionContext& context);

// Writes the run's text; a failed write ends the run with its number, after its report where the console takes it.
int WriteRunText(ConversionContext& context, int status);

// Upper-cases a to z only.
void UpperCase(std::string& name);

}  // namespace dwg2sld
