// The command line: the options, the usage message, --help and --version; the run handed to its mode.
#include <cstddef>
#include <iterator>

#include "core/console.h"
#include "core/report_locations.h"
#include "driver/driver.h"
#include "driver/out_of_memory.h"
#include "driver/run_modes.h"

namespace dwg2sld {
namespace {

constexpr std::string_view kVersionText = "dwg2sld " DWG2SLD_VERSION "\n";
constexpr std::string_view kHelpText =
    "Usage: dwg2sld [OPTION]... DRAWING [SLIDE]\n"
    "  or:  dwg2sld [OPTION]... --batch DRAWING...\n"
    "  or:  dwg2sld [OPTION]... --library LIB DRAWING|SLIDE...\n"
    "  or:  dwg2sld --list LIB\n"
    "  or:  dwg2sld --remove LIB NAME...\n"
    "  or:  dwg2sld --extract LIB [NAME]...\n"
    "Converts the bitmap preview of an AutoCAD drawing (DWG, releases R13, R14 and\n"
    "2000; with --all-releases also 2004 to 2018 and ASCII DXF drawings) into a\n"
    "slide file (.sld): every run of same-coloured pixels along a row or a column\n"
    "becomes one coloured vector.\n"
    "Without SLIDE the slide goes beside the drawing, named after the drawing's\n"
    "last path component upper-cased, its extension replaced by sld:\n"
    "plans/house.dwg gives plans/HOUSE.sld, plans/house.dxf too. The minute of the\n"
    "slide's modification time becomes the release number (10, 12, 13, 14 or 15;\n"
    "16 to 22 for the later releases; 0 for a file that is not a recognised\n"
    "drawing).\n"
    "\n"
    "Options, anywhere before a --:\n"
    "  --all-releases  also convert drawings of releases 2004 to 2018 (8-bit and\n"
    "                  truecolor bitmaps, PNG pictures, previews up to 2560 x 2560\n"
    "                  pixels) and ASCII DXF drawings of any release (the preview\n"
    "                  their THUMBNAILIMAGE section holds)\n"
    "  --entities      draw the slide of an ASCII DXF drawing from its model\n"
    "                  space's entities (lines, curves, text, blocks) in place of\n"
    "                  its preview, and print the vectors drawn\n"
    "  --batch         convert every DRAWING, each slide beside its drawing\n"
    "  --library LIB   put the slide of every DRAWING, and every SLIDE file, into\n"
    "                  the slide library LIB (.slb), made or updated; a slide's\n"
    "                  name in it is its file's name without extension, upper-cased\n"
    "  --list LIB      list the slides of LIB: name, a tab, size in bytes\n"
    "  --remove LIB    remove the slides NAME... from LIB\n"
    "  --extract LIB   write the slides NAME... of LIB, or all of them, to NAME.sld\n"
    "                  in the current folder\n"
    "  --help          print this text and exit\n"
    "  --version       print the version and exit\n"
    "  --              end of the options: every argument after it is a name\n"
    "\n"
    "Exit status: 0 on every normal end, also after \"parameter missing\", after\n"
    "\"file ... cannot be found N\" and for a blank slide; 2 for an unknown option;\n"
    "5 when a slide would replace the drawing or the library it comes from, another\n"
    "drawing or a file that cannot be read, or when --extract finds no slide NAME;\n"
    "otherwise the error number N of \"Runtime error N at ...\".\n"
    "With --batch and --library a drawing's \"cannot be found N\" gives N, and the\n"
    "run ends with the status of the first argument that did not end with 0.\n"
    "The manual page tells the whole story: man dwg2sld\n";
constexpr std::string_view kOptionPrefix = "--";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kAllReleasesOption = "--all-releases";
constexpr std::string_view kEntitiesOption = "--entities";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kBatchOption = "--batch";
// The mode options that name a library, as the next argument or after "=".
constexpr std::string_view kLibraryOptions[] = {"--library", "--list", "--remove", "--extract"};
constexpr Mode kLibraryModes[] = {Mode::Library, Mode::Listing, Mode::Removal, Mode::Extraction};
constexpr int kUsageStatus = 2;  // the exit status of a command line that cannot be taken, as GNU tools give

void Usage(Platform& platform, const std::string& message) {
  const std::string usage = "dwg2sld: " + message + "\nTry 'dwg2sld --help'.\n";
  // The usage message is the last word: if standard error refuses it, the exit status still tells.
  static_cast<void>(platform.WriteDiagnostic(usage.data(), usage.size()));
}

// What the command line asks for.
enum class Request { Run, Done, Usage };

// Takes the options wherever they stand before a "--", left to right, and gathers the other arguments as names.
// The first --help or --version ends the run with its text; an argument that looks like an option and is none, a
// second mode option and a mode option without its file name end it with a usage message on standard error.
Request TakeArguments(ConversionContext& context, const std::vector<std::string>& arguments, CommandLine* line) {
  bool optionsEnded = false;
  bool modeGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!optionsEnded && argument == kEndOfOptions) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || argument.size() <= kOptionPrefix.size() || !argument.starts_with(kOptionPrefix)) {
      line->Names.push_back(argument);
      continue;
    }
    if (argument == kHelpOption) {
      StartConsoleText(context, kHelpText, kPrintHelp);
      return Request::Done;
    }
    if (argument == kVersionOption) {
      StartConsoleText(context, kVersionText, kPrintVersion);
      return Request::Done;
    }
    if (argument == kAllReleasesOption) {
      line->AllReleases = true;
      continue;
    }
    if (argument == kEntitiesOption) {
      line->Entities = true;
      continue;
    }
    // A mode option: --batch, or one that names a library as --library LIB or --library=LIB.
    Mode mode = Mode::Batch;
    std::string_view option = argument;
    const std::size_t equals = argument.find('=');
    if (equals != std::string::npos) option = option.substr(0, equals);
    bool named = false;
    for (std::size_t k = 0; k < std::size(kLibraryOptions); ++k) {
      if (option != kLibraryOptions[k]) continue;
      named = true;
      mode = kLibraryModes[k];
    }
    if (!named && argument != kBatchOption) {
      Usage(context.System, "unrecognized option '" + argument + "'");
      return Request::Usage;
    }
    if (modeGiven) {
      Usage(context.System, "only one of --batch, --library, --list, --remove and --extract may be given");
      return Request::Usage;
    }
    modeGiven = true;
    line->RunMode = mode;
    if (!named) continue;
    if (equals != std::string::npos) {
      line->Library = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      line->Library = arguments[++i];  // whatever it is
    } else {
      line->Library.clear();
    }
    if (line->Library.empty()) {
      Usage(context.System, "option " + std::string(option) + " needs a file name");
      return Request::Usage;
    }
  }
  return Request::Run;
}

// The run of each mode, in the order of Mode's values.
constexpr ModeRun kModeRuns[] = {RunLone, RunBatch, RunLibrary, RunListing, RunRemoval, RunExtraction};
static_assert(std::size(kModeRuns) == static_cast<std::size_t>(kLastMode) + 1, "one run for every mode");

}  // namespace

int RunConverter(Platform& platform, const std::vector<std::string>& arguments) {
  const AllocationWatch watch(platform);
  ConversionContext context(platform);
  const CurrentContext current(context);
  CommandLine line;
  const Request request = TakeArguments(context, arguments, &line);
  if (request == Request::Usage) return kUsageStatus;
  if (request == Request::Done) return WriteRunText(context, 0);
  TakeOptions(line, context);
  return kModeRuns[static_cast<std::size_t>(line.RunMode)](context, line);
}

}  // namespace dwg2sld
