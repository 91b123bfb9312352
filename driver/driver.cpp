// The run: the command line, one drawing or a batch of them, the failure report; slide libraries in library_run.cpp.
#include "driver/driver.h"

#include <cstddef>
#include <set>

#include "core/console.h"
#include "core/conversion_buffer.h"
#include "core/report_locations.h"
#include "drawing/drawing_mark.h"
#include "drawing/dxf_reader.h"
#include "drawing/preview_directory.h"
#include "drawing/release.h"
#include "driver/convert_preview.h"
#include "driver/run_steps.h"
#include "slide/release_stamp.h"
#include "slide/slide_writer.h"

namespace dwg2sld {
namespace {

constexpr std::string_view kParameterMissing = "parameter missing";
constexpr std::string_view kVersionText = "dwg2sld " DWG2SLD_VERSION "\n";
constexpr std::string_view kHelpText =
    "Usage: dwg2sld [OPTION]... DRAWING [SLIDE]\n"
    "  or:  dwg2sld [OPTION]... --batch DRAWING...\n"
    "  or:  dwg2sld [OPTION]... --library LIB DRAWING|SLIDE...\n"
    "  or:  dwg2sld --list LIB\n"
    "  or:  dwg2sld --remove LIB NAME...\n"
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
    "  --batch         convert every DRAWING, each slide beside its drawing\n"
    "  --library LIB   put the slide of every DRAWING, and every SLIDE file, into\n"
    "                  the slide library LIB (.slb), made or updated; a slide's\n"
    "                  name in it is its file's name without extension, upper-cased\n"
    "  --list LIB      list the slides of LIB: name, a tab, size in bytes\n"
    "  --remove LIB    remove the slides NAME... from LIB\n"
    "  --help          print this text and exit\n"
    "  --version       print the version and exit\n"
    "  --              end of the options: every argument after it is a name\n"
    "\n"
    "Exit status: 0 on every normal end, also after \"parameter missing\", after\n"
    "\"file ... cannot be found N\" and for a blank slide; 2 for an unknown option;\n"
    "5 when the slide would replace the drawing itself, another drawing or a file\n"
    "that cannot be read; otherwise the error number N of \"Runtime error N at ...\".\n"
    "With --batch and --library a drawing's \"cannot be found N\" gives N, and the\n"
    "run ends with the status of the first argument that did not end with 0.\n"
    "The manual page tells the whole story: man dwg2sld\n";
constexpr std::string_view kSlideExtension = "sld";
constexpr std::string_view kOptionPrefix = "--";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kAllReleasesOption = "--all-releases";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kBatchOption = "--batch";
// The mode options that name a library, as the next argument or after "=".
constexpr std::string_view kLibraryOptions[] = {"--library", "--list", "--remove"};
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
    // A mode option: --batch, or one that names a library as --library LIB or --library=LIB.
    Mode mode = Mode::Batch;
    std::string_view option = argument;
    const std::size_t equals = argument.find('=');
    if (equals != std::string::npos) option = option.substr(0, equals);
    bool named = false;
    for (std::size_t k = 0; k < std::size(kLibraryOptions); ++k) {
      if (option != kLibraryOptions[k]) continue;
      named = true;
      mode = k == 0 ? Mode::Library : k == 1 ? Mode::Listing : Mode::Removal;
    }
    if (!named && argument != kBatchOption) {
      Usage(context.System, "unrecognized option '" + argument + "'");
      return Request::Usage;
    }
    if (modeGiven) {
      Usage(context.System, "only one of --batch, --library, --list and --remove may be given");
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

// Why an existing file at the slide's name may not be replaced.
enum class Refusal { None, SameAsDrawing, CannotBeRead, OtherDrawing };

// Refuses a slide name that leads to the drawing itself, names a plain file whose first bytes cannot be read, or
// names a plain file that is another drawing (DWG or DXF), then makes an existing slide file replaceable. Links and
// special files are left as they are (a link is never judged: the rename replaces the link, not its target), and
// so is a file that already has its owner's write permission.
Error ProbeSlide(ConversionContext& context, const ProbeResult& drawing, Refusal* refusal) {
  const ProbeResult slide = context.System.ProbeFile(context.SlideName);
  context.Slide.Target = SlideTargetOf(slide);  // what the slide writer replaces or writes into
  *refusal = Refusal::None;
  if (!slide.Found) return kOk;
  if (slide.Device == drawing.Device && slide.Inode == drawing.Inode) {
    *refusal = Refusal::SameAsDrawing;
    return kOk;
  }
  if (!slide.IsRegular || slide.IsSymlink) return kOk;
  // What cannot be read cannot be judged, and is kept: it may be anything, a drawing among them.
  std::uint8_t start[kDrawingMarkWindow];
  std::size_t got = 0;
  if (slide.Error != kErrorNone ||
      context.System.ReadFileStart(context.SlideName, start, sizeof start, &got) != kErrorNone) {
    *refusal = Refusal::CannotBeRead;
    return kOk;
  }
  if (StartsAsDrawing(start, got)) {
    *refusal = Refusal::OtherDrawing;
    return kOk;
  }
  if (slide.IsWritable) return kOk;
  FileHandle file = kNoFile;
  DWG2SLD_TRY(
      CheckedOperation(context.System.OpenRead(context.SlideName, &file, /*readAhead=*/false), kOpenOlderSlide));
  static_cast<void>(context.System.MakeReplaceable(file));  // a failure leaves the slide as it was
  DWG2SLD_TRY(CheckedOperation(context.System.Close(file), kCloseOlderSlide));
  return kOk;
}

// One drawing's run, from its input probe until its files are done; its console text stays in the context. The
// slide is named slideName, or derived when that is empty. In a batch, slideNames holds the derived names given so
// far, and a name derived twice is refused. *end tells how the drawing ended.
Error RunDrawing(ConversionContext& context, const std::string& drawingName, const std::string& slideName,
                 std::set<std::string>* slideNames, DrawingEnd* end) {
  *end = DrawingEnd{};
  ProbeResult drawing;
  if (!ProbeAndPrintHead(context, drawingName, &drawing, end)) return kOk;
  context.SlideName = slideName.empty() ? DeriveSlideName(drawingName) : slideName;
  if (slideNames != nullptr && !slideNames->insert(context.SlideName).second) {
    PrintText(context, "slide " + context.SlideName + " is given twice" + std::string(kLineEnd));
    end->Status = kErrorAccessDenied;
    return kOk;
  }

  Refusal refusal = Refusal::None;
  DWG2SLD_TRY(ProbeSlide(context, drawing, &refusal));
  if (refusal != Refusal::None) {
    const char* const reason = refusal == Refusal::SameAsDrawing  ? " is the drawing itself"
                               : refusal == Refusal::CannotBeRead ? " cannot be read"
                                                                  : " is a drawing";
    PrintText(context, "slide " + context.SlideName + reason + std::string(kLineEnd));
    end->Status = kErrorAccessDenied;
    return kOk;
  }
  return ProcessDrawing(context);
}

void PrintHex4(char* out, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
}

// The lone run: the first name is the drawing, the second the slide, any further one ignored.
int RunLone(ConversionContext& context, const CommandLine& line) {
  if (line.Names.empty()) {
    StartConsoleText(context, std::string(kParameterMissing) + std::string(kLineEnd), kPrintParameterMissing);
  } else {
    DrawingEnd end;
    if (const Error failure =
            RunDrawing(context, line.Names[0], line.Names.size() >= 2 ? line.Names[1] : "", nullptr, &end))
      return RuntimeErrorReport(context, failure);
    // The run's files are done: its console text goes out in one write. When that fails, what the run made stays.
    if (const Error failure = WriteConsoleText(context)) return RuntimeErrorReport(context, failure);
    return end.Status;
  }
  if (const Error failure = WriteConsoleText(context)) return RuntimeErrorReport(context, failure);
  return 0;
}

// Every name a drawing, each run as it would run alone, its console text written when it is done.
int RunBatch(Platform& platform, const CommandLine& line) {
  std::set<std::string> slideNames;
  BatchStatus status;
  Progress progress(platform, line.Names.size());
  for (std::size_t k = 0; k < line.Names.size(); ++k) {
    progress.Show(k, line.Names[k]);
    ConversionContext context(platform);
    context.AllReleases = line.AllReleases;
    DrawingEnd end;
    const Error failure = RunDrawing(context, line.Names[k], "", &slideNames, &end);
    int written = 0;
    if (!EndArgument(context, failure, &written)) {
      progress.Clear();
      return written;
    }
    status.Note(failure, end);
  }
  progress.Clear();
  return status.First;
}

}  // namespace

void UpperCase(std::string& name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

int ProbeDrawing(Platform& platform, const std::string& name, ProbeResult* probe) {
  *probe = platform.ProbeFile(name);
  if (probe->Found && !probe->IsRegular) probe->Error = kErrorAccessDenied;
  return probe->Error;
}

bool ProbeAndPrintHead(ConversionContext& context, const std::string& name, ProbeResult* probe, DrawingEnd* end) {
  if (const int number = ProbeDrawing(context.System, name, probe)) {
    std::string message = "file " + name + " cannot be found ";
    AppendNumber(message, number);
    StartConsoleText(context, message.append(kLineEnd), kPrintNotFound);
    end->NotFound = number;
    return false;
  }
  // The drawing is opened by the name as typed; the transcript shows it upper-cased.
  std::string shown = name;
  UpperCase(shown);
  StartConsoleText(context, std::string(kLineEnd) + shown + std::string(kLineEnd), kPrintTranscriptHead);
  context.DrawingName = name;
  return true;
}

namespace {

// Whether the drawing's first bytes (up to 64) start as an ASCII DXF file does.
Error StartsAsDxfDrawing(ConversionContext& context, bool* dxf) {
  std::uint8_t start[kDrawingMarkWindow];
  const auto size = static_cast<std::size_t>(std::min<std::int64_t>(context.Drawing.Size, sizeof start));
  DWG2SLD_TRY(SeekDrawing(context.System, context.Drawing, 0, kReadDxf));
  DWG2SLD_TRY(ReadDrawing(context.System, context.Drawing, start, size, kReadDxf));
  *dxf = StartsAsAsciiDxf(start, size);
  return kOk;
}

// An ASCII DXF file (--all-releases): read whole first, then its release's label, then its thumbnail's preview
// converted from memory as a DWG drawing's would be, or the blank slide; the stamp as for any drawing.
Error ProcessDxfDrawing(ConversionContext& context) {
  ConversionBuffer preview(context.System);
  DxfContents contents;
  DWG2SLD_TRY(ReadDxf(context.System, context.Drawing, preview, &contents));
  if (contents.HasVersion) NameDxfRelease(context, contents.Version);
  PreviewOutcome outcome = PreviewOutcome::Blank;
  if (contents.HasPreview) {
    const PreviewSource source{0, contents.PreviewSize, contents.Preview};
    DWG2SLD_TRY(ConvertPreview(
        context, source, PictureFormatOf(contents.Preview, static_cast<std::size_t>(contents.PreviewSize)), &outcome));
  }
  preview.Release();
  if (outcome != PreviewOutcome::Converted) DWG2SLD_TRY(WriteBlankSlide(context));
  if (!context.Slide.Stamped && context.Slide.Sink == nullptr) DWG2SLD_TRY(StampRelease(context));
  return CloseDrawing(context.System, context.Drawing, kCloseDrawing);
}

}  // namespace

// The drawing's own sequence: opened, its release, its preview directory, its preview converted or the blank
// slide, the stamp where the slide is not stamped yet, closed.
Error ProcessDrawing(ConversionContext& context) {
  DWG2SLD_TRY(OpenDrawing(context.System, context.Drawing, context.DrawingName, kOpenDrawing, kSizeDrawing));
  DWG2SLD_TRY(DetectRelease(context));
  bool dxf = false;
  if (context.ReleaseIndex == kReleaseUnknown && context.AllReleases) DWG2SLD_TRY(StartsAsDxfDrawing(context, &dxf));
  if (dxf) return ProcessDxfDrawing(context);
  const bool hasDirectory = HasPreviewDirectory(context.ReleaseIndex, context.AllReleases);
  if (hasDirectory) {
    DWG2SLD_TRY(ReadImageSeeker(context));
    if (context.HasImageSeeker) DWG2SLD_TRY(ReadPreviewDirectory(context));
  }
  // The bitmap, or with --all-releases a PNG picture where the drawing lists no bitmap.
  const PreviewDirectory& directory = context.Directory;
  PreviewOutcome outcome = PreviewOutcome::Blank;
  if (hasDirectory && directory.HasBitmap) {
    DWG2SLD_TRY(ConvertPreview(context, PreviewSource{directory.BitmapStart, directory.BitmapSize, nullptr},
                               PictureFormat::Bitmap, &outcome));
  } else if (hasDirectory && directory.HasPng) {
    DWG2SLD_TRY(ConvertPreview(context, PreviewSource{directory.PngStart, directory.PngSize, nullptr},
                               PictureFormat::Png, &outcome));
  }
  if (outcome == PreviewOutcome::Blank) DWG2SLD_TRY(WriteBlankSlide(context));
  // A slide written through a temporary file was stamped before it was put in place; a slide collected for a
  // library is not stamped.
  if (!context.Slide.Stamped && context.Slide.Sink == nullptr) DWG2SLD_TRY(StampRelease(context));
  return CloseDrawing(context.System, context.Drawing, kCloseDrawing);
}

void PrintReport(ConversionContext& context, const Error& failure) {
  // "Runtime error NNN at OOOO:SSSS." and a line end.
  char report[] = "Runtime error 000 at 0000:0000.\r\n";
  const int number = failure.Number;
  report[14] = static_cast<char>('0' + number / 100 % 10);
  report[15] = static_cast<char>('0' + number / 10 % 10);
  report[16] = static_cast<char>('0' + number % 10);
  PrintHex4(report + 21, static_cast<std::uint16_t>(failure.Where.Op));
  PrintHex4(report + 26, failure.Where.Step);
  PrintText(context, std::string_view(report, sizeof report - 1));
}

bool EndArgument(ConversionContext& context, const Error& failure, int* status) {
  if (failure) {
    // What the failed drawing left open is closed, so that the next one finds the run as the first did.
    context.System.DiscardSlide();
    if (context.Drawing.File != kNoFile) static_cast<void>(context.System.Close(context.Drawing.File));
    context.Drawing.File = kNoFile;
    PrintReport(context, failure);
  }
  const Error written = WriteConsoleText(context);
  if (!written) return true;
  // A report that cannot be written ends the run with that write's number; other text is followed by the report
  // of its failed write, if the console takes that.
  if (!failure) {
    PrintReport(context, written);
    static_cast<void>(WriteConsoleText(context));
  }
  *status = written.Number;
  return false;
}

void BatchStatus::Note(const Error& failure, const DrawingEnd& end) {
  const int status = failure ? failure.Number : end.NotFound != 0 ? end.NotFound : end.Status;
  if (First == 0) First = status;
}

Progress::Progress(Platform& platform, std::size_t count)
    : platform_(platform), count_(count), shown_(count > 1 && platform.DiagnosticIsTerminal()) {}

void Progress::Show(std::size_t index, const std::string& name) {
  if (!shown_) return;
  std::string line = "\rdwg2sld: ";
  AppendNumber(line, static_cast<std::int64_t>(index + 1));
  line += " of ";
  AppendNumber(line, static_cast<std::int64_t>(count_));
  line += ": " + name + "\x1B[K";  // the rest of the line cleared
  static_cast<void>(platform_.WriteDiagnostic(line.data(), line.size()));
}

void Progress::Clear() {
  if (!shown_) return;
  constexpr std::string_view kClear = "\r\x1B[K";
  static_cast<void>(platform_.WriteDiagnostic(kClear.data(), kClear.size()));
}

std::string DeriveSlideName(const std::string& drawingName) {
  const std::size_t slash = drawingName.rfind('/');
  const std::size_t componentStart = slash == std::string::npos ? 0 : slash + 1;
  std::string component = drawingName.substr(componentStart);
  UpperCase(component);
  const std::size_t dot = component.rfind('.');
  if (dot == std::string::npos) {
    component += '.';
  } else {
    component.resize(dot + 1);
  }
  return drawingName.substr(0, componentStart) + component + std::string(kSlideExtension);
}

int RuntimeErrorReport(ConversionContext& context, const Error& failure) {
  // The files are done first: a slide in progress is thrown away. The report follows the text so far, in the
  // same write.
  context.System.DiscardSlide();
  PrintReport(context, failure);
  // The report is the last word: if the console refuses it too, the exit status still tells.
  static_cast<void>(WriteConsoleText(context));
  return failure.Number;
}

int RunConverter(Platform& platform, const std::vector<std::string>& arguments) {
  ConversionContext context(platform);
  CommandLine line;
  const Request request = TakeArguments(context, arguments, &line);
  if (request == Request::Usage) return kUsageStatus;
  if (request == Request::Done) {
    if (const Error failure = WriteConsoleText(context)) return RuntimeErrorReport(context, failure);
    return 0;
  }
  context.AllReleases = line.AllReleases;
  switch (line.RunMode) {
    case Mode::Lone:
      return RunLone(context, line);
    case Mode::Batch:
      if (line.Names.empty()) return RunLone(context, line);  // "parameter missing"
      return RunBatch(platform, line);
    case Mode::Library:
      return RunLibrary(context, line);
    case Mode::Listing:
      return RunListing(context, line);
    case Mode::Removal:
      return RunRemoval(context, line);
  }
  return 0;
}

}  // namespace dwg2sld
