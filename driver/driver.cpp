// The run of one conversion: arguments, names, probes, the drawing's sequence and the failure report.
#include "driver/driver.h"

#include <algorithm>
#include <cstddef>

#include "core/console.h"
#include "core/report_locations.h"
#include "drawing/drawing_mark.h"
#include "drawing/preview_directory.h"
#include "drawing/release.h"
#include "driver/convert_preview.h"
#include "slide/release_stamp.h"
#include "slide/slide_writer.h"

namespace dwg2sld {
namespace {

constexpr std::string_view kParameterMissing = "parameter missing";
constexpr std::string_view kVersionText = "dwg2sld " DWG2SLD_VERSION "\n";
constexpr std::string_view kHelpText =
    "Usage: dwg2sld [OPTION]... DRAWING [SLIDE]\n"
    "Converts the bitmap preview of an AutoCAD drawing (DWG, releases R13, R14 and\n"
    "2000) into a slide file (.sld): every run of same-coloured pixels along a row\n"
    "or a column becomes one coloured vector.\n"
    "Without SLIDE the slide goes beside the drawing, named after the drawing's last\n"
    "path component upper-cased, its extension replaced by sld: plans/house.dwg gives\n"
    "plans/HOUSE.sld. The minute of the slide's modification time becomes the\n"
    "release number (13, 14 or 15; 16 to 22 for the later releases; 0 for a file that\n"
    "is not a recognised drawing).\n"
    "\n"
    "Options, anywhere before a --:\n"
    "  --all-releases  also convert drawings of releases 2004 to 2018: 8-bit and\n"
    "                  truecolor bitmaps, PNG pictures, previews of up to 2560 x 2560\n"
    "                  pixels\n"
    "  --help          print this text and exit\n"
    "  --version       print the version and exit\n"
    "  --              end of the options: every argument after it is a name\n"
    "\n"
    "Exit status: 0 on every normal end, also after \"parameter missing\", after\n"
    "\"file ... cannot be found N\" and for a blank slide; 2 for an unknown option;\n"
    "5 when the slide would replace the drawing itself, another drawing or a file that\n"
    "cannot be read; otherwise the error number N of \"Runtime error N at ...\".\n"
    "The manual page tells the whole story: man dwg2sld\n";
constexpr std::string_view kSlideExtension = "sld";
constexpr std::string_view kOptionPrefix = "--";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kAllReleasesOption = "--all-releases";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr int kUsageStatus = 2;  // the exit status of a command line that cannot be taken, as GNU tools give

// Upper-cases a to z only.
void UpperCase(std::string& name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// The drawing's own sequence: opened, its release, its preview directory, its preview converted or the blank
// slide, the stamp where the slide is not stamped yet, closed.
Error ProcessDrawing(ConversionContext& context) {
  DWG2SLD_TRY(OpenDrawing(context.System, context.Drawing, context.DrawingName, kOpenDrawing, kSizeDrawing));
  DWG2SLD_TRY(DetectRelease(context));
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
  // A slide written through a temporary file was stamped before it was put in place.
  if (!context.Slide.Stamped) DWG2SLD_TRY(StampRelease(context));
  return CloseDrawing(context.System, context.Drawing, kCloseDrawing);
}

// Opens the drawing once to show that it can be read. Anything the name leads to that is not a plain file is refused
// as access denied, also when it could not be opened (a socket cannot be).
int ProbeDrawing(Platform& platform, const std::string& name, ProbeResult* probe) {
  *probe = platform.ProbeFile(name);
  if (probe->Found && !probe->IsRegular) probe->Error = kErrorAccessDenied;
  return probe->Error;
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

// What the command line asks for.
enum class Request { Convert, Done, Usage };

// Takes the options wherever they stand before a "--", left to right, and gathers the other arguments as names.
// The first --help or --version ends the run with its text; an argument that looks like an option and is none
// ends it with a usage message on standard error.
Request TakeArguments(ConversionContext& context, const std::vector<std::string>& arguments,
                      std::vector<std::string>* names) {
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == kEndOfOptions) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || argument.size() <= kOptionPrefix.size() || !argument.starts_with(kOptionPrefix)) {
      names->push_back(argument);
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
    if (argument != kAllReleasesOption) {
      const std::string usage = "dwg2sld: unrecognized option '" + argument + "'\nTry 'dwg2sld --help'.\n";
      // The usage message is the last word: if standard error refuses it, the exit status still tells.
      static_cast<void>(context.System.WriteDiagnostic(usage.data(), usage.size()));
      return Request::Usage;
    }
    context.AllReleases = true;
  }
  return Request::Convert;
}

// The run's sequence up to its console text; *status is the exit status of a run that does not fail.
Error RunSequence(ConversionContext& context, const std::vector<std::string>& arguments, int* status) {
  *status = 0;
  std::vector<std::string> names;
  const Request request = TakeArguments(context, arguments, &names);
  if (request == Request::Usage) *status = kUsageStatus;
  if (request != Request::Convert) return kOk;
  // The drawing's name and the slide's; any further name is ignored.
  if (names.empty()) {
    StartConsoleText(context, std::string(kParameterMissing) + std::string(kLineEnd), kPrintParameterMissing);
    return kOk;
  }
  context.DrawingName = names[0];
  if (names.size() >= 2) context.SlideName = names[1];

  ProbeResult drawing;
  if (const int number = ProbeDrawing(context.System, context.DrawingName, &drawing)) {
    std::string message = "file " + context.DrawingName + " cannot be found ";
    AppendNumber(message, number);
    StartConsoleText(context, message.append(kLineEnd), kPrintNotFound);
    return kOk;
  }
  // The drawing is opened by the name as typed; the transcript shows it upper-cased.
  const std::string typedName = context.DrawingName;
  UpperCase(context.DrawingName);
  StartConsoleText(context, std::string(kLineEnd) + context.DrawingName + std::string(kLineEnd), kPrintTranscriptHead);
  if (context.SlideName.empty()) context.SlideName = DeriveSlideName(typedName);

  Refusal refusal = Refusal::None;
  DWG2SLD_TRY(ProbeSlide(context, drawing, &refusal));
  if (refusal != Refusal::None) {
    const char* const reason = refusal == Refusal::SameAsDrawing  ? " is the drawing itself"
                               : refusal == Refusal::CannotBeRead ? " cannot be read"
                                                                  : " is a drawing";
    PrintText(context, "slide " + context.SlideName + reason + std::string(kLineEnd));
    *status = kErrorAccessDenied;
    return kOk;
  }
  context.DrawingName = typedName;
  return ProcessDrawing(context);
}

void PrintHex4(char* out, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
}

}  // namespace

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
  // The files are done first: a slide in progress is thrown away.
  context.System.DiscardSlide();
  // "Runtime error NNN at OOOO:SSSS." and a line end, after the text so far and in the same write.
  char report[] = "Runtime error 000 at 0000:0000.\r\n";
  const int number = failure.Number;
  report[14] = static_cast<char>('0' + number / 100 % 10);
  report[15] = static_cast<char>('0' + number / 10 % 10);
  report[16] = static_cast<char>('0' + number % 10);
  PrintHex4(report + 21, static_cast<std::uint16_t>(failure.Where.Op));
  PrintHex4(report + 26, failure.Where.Step);
  PrintText(context, std::string_view(report, sizeof report - 1));
  // The report is the last word: if the console refuses it too, the exit status still tells.
  static_cast<void>(WriteConsoleText(context));
  return number;
}

int RunConverter(Platform& platform, const std::vector<std::string>& arguments) {
  ConversionContext context(platform);
  int status = 0;
  if (const Error failure = RunSequence(context, arguments, &status)) return RuntimeErrorReport(context, failure);
  // The run's files are done: its console text goes out in one write. When that fails, what the run made stays.
  if (const Error failure = WriteConsoleText(context)) return RuntimeErrorReport(context, failure);
  return status;
}

}  // namespace dwg2sld
