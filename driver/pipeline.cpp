// The pipeline of one argument: probe, transcript head, refusals, the drawing's conversion, its end.
#include "driver/pipeline.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/report_locations.h"
#include "core/transcript.h"
#include "drawing/drawing_mark.h"
#include "drawing/release.h"
#include "driver/producers.h"
#include "slide/release_stamp.h"
#include "slide/slide_file.h"
#include "slide/slide_library.h"
#include "slide/slide_writer.h"

namespace dwg2sld {
namespace {

constexpr std::string_view kSlideExtension = "sld";

// Opens the drawing once to show that it can be read. Anything the name leads to that is not a plain file is
// refused as access denied, also when it could not be opened (a socket cannot be).
int ProbeDrawing(Platform& platform, const std::string& name, ProbeResult* probe) {
  *probe = platform.ProbeFile(name);
  if (probe->Found && !probe->IsRegular) probe->Error = kErrorAccessDenied;
  return probe->Error;
}

// The input probe, then the transcript head; the number of "cannot be found", with its message kept, when the
// probe fails. Sets DrawingName to the name as typed, by which the drawing is opened.
int ProbeAndPrintHead(ConversionContext& context, const std::string& name, ProbeResult* probe) {
  if (const int number = ProbeDrawing(context.System, name, probe)) {
    StartConsoleText(context, NotFoundText(name, number), kPrintNotFound);
    return number;
  }
  // The drawing is opened by the name as typed; the transcript shows it upper-cased.
  std::string shown = name;
  UpperCase(shown);
  StartConsoleText(context, std::string(kLineEnd) + shown + std::string(kLineEnd), kPrintTranscriptHead);
  context.DrawingName = name;
  return 0;
}

// A refusal: its line in the transcript, on a line of its own.
ArgumentEnd Refuse(ConversionContext& context, const std::string& text) {
  EndOpenLine(context);
  PrintText(context, text + std::string(kLineEnd));
  return ArgumentEnd{Outcome::Refused, Error{kErrorAccessDenied, {}}};
}

// Why an existing file at the slide's name may not be replaced: the text that follows the slide's name, or null.
// A slide name that leads to the file the slide comes from (the drawing, or the library: itself says which), names a
// plain file whose first bytes cannot be read, or names a plain file that is another drawing (DWG or DXF) is refused;
// an existing slide file is then made replaceable. Links and special files are left as they are (a link is never
// judged: the rename replaces the link, not its target), and so is a file that already has its owner's write
// permission.
Error ProbeSlide(ConversionContext& context, const ProbeResult& source, const char* itself, const char** refusal) {
  const ProbeResult slide = context.System.ProbeFile(context.SlideName);
  context.Slide.Target = SlideTargetOf(slide);  // what the slide writer replaces or writes into
  *refusal = nullptr;
  if (!slide.Found) return kOk;
  if (slide.Device == source.Device && slide.Inode == source.Inode) {
    *refusal = itself;
    return kOk;
  }
  if (!slide.IsRegular || slide.IsSymlink) return kOk;
  // What cannot be read cannot be judged, and is kept: it may be anything, a drawing among them.
  std::uint8_t start[kDrawingMarkWindow];
  std::size_t got = 0;
  if (slide.Error != kErrorNone ||
      context.System.ReadFileStart(context.SlideName, start, sizeof start, &got) != kErrorNone) {
    *refusal = " cannot be read";
    return kOk;
  }
  if (StartsAsDrawing(start, got)) {
    *refusal = " is a drawing";
    return kOk;
  }
  if (slide.IsWritable) return kOk;
  OwnedFile file(context.System);
  DWG2SLD_TRY(CheckedOperation(file.OpenRead(context.SlideName, /*readAhead=*/false), kOpenOlderSlide));
  static_cast<void>(context.System.MakeReplaceable(file.Handle()));  // a failure leaves the slide as it was
  return CheckedOperation(file.Close(), kCloseOlderSlide);
}

// The drawing's own sequence: opened, its release, its kind's producer writing into slide, the stamp where the
// slide is a file not stamped yet, closed.
Error ConvertDrawing(ConversionContext& context, SlideSink& slide, bool toFile) {
  DWG2SLD_TRY(OpenDrawing(context.System, context.Drawing, context.DrawingName, kOpenDrawing, kSizeDrawing));
  Transcript transcript(context.ConsoleText);
  DWG2SLD_TRY(DetectRelease(context.System, context.Drawing, context.AllReleases, transcript, &context.ReleaseIndex));
  DrawingKind kind = DrawingKind::DwgPreview;
  DWG2SLD_TRY(KindOfDrawing(context, &kind));
  DWG2SLD_TRY(ProducerOf(kind)(context, slide));
  // A slide written through a replacement file was stamped before it was put in place; a slide collected for a
  // library is not stamped.
  if (toFile && !context.Slide.Stamped) DWG2SLD_TRY(StampRelease(context));
  return CloseDrawing(context.System, context.Drawing, kCloseDrawing);
}

// The slide file beside the drawing, or as named: the name's refusals, then the drawing converted into it.
Error IntoSlideFile(ConversionContext& context, const std::string& name, const ProbeResult& drawing,
                    const Destination& destination, ArgumentEnd* end) {
  context.SlideName = destination.SlideName.empty() ? DeriveSlideName(name) : destination.SlideName;
  if (destination.Given != nullptr && !destination.Given->insert(context.SlideName).second) {
    *end = Refuse(context, "slide " + context.SlideName + " is given twice");
    return kOk;
  }
  const char* refusal = nullptr;
  DWG2SLD_TRY(ProbeSlide(context, drawing, " is the drawing itself", &refusal));
  if (refusal != nullptr) {
    *end = Refuse(context, "slide " + context.SlideName + refusal);
    return kOk;
  }
  SlideFile file(context);
  return ConvertDrawing(context, file, /*toFile=*/true);
}

// Reads up to size of the argument's first bytes, through a link as its conversion reads it: they tell a library
// or a slide file from a drawing. What cannot be read is taken for a drawing, whose own reading then tells. The
// number of bytes read.
std::size_t ReadArgumentStart(Platform& system, const std::string& argument, std::uint8_t* start, std::size_t size) {
  OwnedFile file(system);  // only read from: its close is not checked
  if (file.OpenRead(argument, /*readAhead=*/false) != kErrorNone) return 0;
  std::int64_t length = 0;
  std::size_t got = 0;
  if (system.Size(file.Handle(), &length) == kErrorNone) {
    const auto wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, static_cast<std::int64_t>(size)));
    if (system.Read(file.Handle(), start, wanted) == kErrorNone) got = wanted;
  }
  return got;
}

// Takes a slide collected for the library, unless it would take the library past its largest size: then its refusal,
// on a line of its own after the argument's text.
ArgumentEnd TakeMember(ConversionContext& context, LibraryTarget& target, const LibraryMember& member) {
  const std::int64_t size = LibrarySizeWith(target.Library, target.Size, member);
  if (!LibraryFits(size)) {
    const std::string_view text = context.ConsoleText;
    if (text.size() < kLineEnd.size() || text.substr(text.size() - kLineEnd.size()) != kLineEnd)
      PrintText(context, kLineEnd);
    return Refuse(context, "slide " + member.Name + " does not fit library " + target.Name);
  }
  target.Size = size;
  target.Taken.push_back(member);
  return ArgumentEnd{};
}

// A library's member, in order: the library itself, the name's fit, the name given twice, then the file's kind
// from its first bytes: a library, a slide file taken as it stands, or a drawing converted as it would be alone,
// its slide collected instead of written beside it.
Error IntoLibrary(ConversionContext& context, const std::string& name, const ProbeResult& probe,
                  const Destination& destination, ArgumentEnd* end) {
  LibraryTarget& target = *destination.Library;
  const LibraryFile& library = target.Library;
  if (library.Exists && probe.Device == library.Probe.Device && probe.Inode == library.Probe.Inode) {
    *end = Refuse(context, "file " + name + " is the library itself");
    return kOk;
  }
  LibraryMember member;
  member.Name = LibrarySlideName(name);
  if (!LibraryNameFits(member.Name)) {
    *end = Refuse(context, "name " + member.Name + " does not fit a slide library");
    return kOk;
  }
  // The name is upper-cased already, so names that differ only in case are one name here too.
  if (!destination.Given->insert(member.Name).second) {
    *end = Refuse(context, "slide " + member.Name + " is given twice");
    return kOk;
  }

  std::uint8_t start[kLibraryIdSize];
  const std::size_t got = ReadArgumentStart(context.System, name, start, sizeof start);
  if (got == kLibraryIdSize && std::memcmp(start, kLibraryHeader, kLibraryIdSize) == 0) {
    *end = Refuse(context, "file " + name + " is a slide library");
    return kOk;
  }
  if (got >= kSlideIdSize && std::memcmp(start, kSlideIdString, kSlideIdSize) == 0) {
    PrintText(context, "slide" + std::string(kLineEnd));
    bool whole = false;
    DWG2SLD_TRY(TakeSlideFile(context.System, name, target.Collector, &whole, &member));
    if (!whole) {
      *end = Refuse(context, "slide " + name + " is damaged");
      return kOk;
    }
    *end = TakeMember(context, target, member);
    return kOk;
  }
  // A slide collected before the drawing's run failed is never taken, by this argument or a later one.
  const Error failure = ConvertDrawing(context, target.Collector, /*toFile=*/false);
  const bool committed = target.Collector.TakeCommitted(&member.Start, &member.Size);
  if (failure) return failure;
  member.Collected = true;
  if (committed) *end = TakeMember(context, target, member);
  return kOk;
}

// A library's slide into NAME.sld in the current folder: the refusals of what stands there, then its bytes.
Error IntoExtractedSlide(ConversionContext& context, const LibraryFile& library, const LibraryEntry& entry,
                         ArgumentEnd* end) {
  const char* refusal = nullptr;
  DWG2SLD_TRY(ProbeSlide(context, library.Probe, " is the library itself", &refusal));
  if (refusal != nullptr) {
    *end = Refuse(context, "slide " + context.SlideName + refusal);
    return kOk;
  }
  return ExtractLibrarySlide(context.System, library, entry, context.SlideName, context.Slide.Target);
}

void PrintHex4(char* out, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
}

// Adds "Runtime error NNN at OOOO:SSSS." and a line end to the console text.
void PrintReport(ConversionContext& context, const Error& failure) {
  char report[] = "Runtime error 000 at 0000:0000.\r\n";
  const int number = failure.Number;
  report[14] = static_cast<char>('0' + number / 100 % 10);
  report[15] = static_cast<char>('0' + number / 10 % 10);
  report[16] = static_cast<char>('0' + number % 10);
  PrintHex4(report + 21, static_cast<std::uint16_t>(failure.Where.Op));
  PrintHex4(report + 26, failure.Where.Step);
  PrintText(context, std::string_view(report, sizeof report - 1));
}

// Ends one argument: after a fatal failure its slide in progress is thrown away, what it left open closed where
// the run goes on, and its report added; then its console text goes out in one write. A write that fails is
// followed by its own report where the text held none, and where the run goes on it ends the run.
ArgumentEnd EndArgument(ConversionContext& context, const Destination& destination, ArgumentEnd end) {
  const bool failed = end.What == Outcome::Failed;
  if (failed) {
    context.System.DiscardReplacement(context.Slide.File);
    // What the failed drawing left open is closed, so that the next one finds the run as the first did.
    if (destination.RunGoesOn && context.Drawing.File != kNoFile) {
      static_cast<void>(context.System.Close(context.Drawing.File));
      context.Drawing.File = kNoFile;
    }
    PrintReport(context, end.Cause);
  }
  const Error written = WriteConsoleText(context);
  if (!written) return end;
  if (!failed) {
    // The report of the failed write is the last word: if the console refuses it too, the exit status still tells.
    PrintReport(context, written);
    static_cast<void>(WriteConsoleText(context));
  } else if (!destination.RunGoesOn) {
    return end;
  }
  return ArgumentEnd{Outcome::Unwritten, written};
}

}  // namespace

ArgumentEnd RunArgument(ConversionContext& context, const std::string& name, Destination& destination) {
  ArgumentEnd end;
  ProbeResult probe;
  if (const int number = ProbeAndPrintHead(context, name, &probe)) {
    end = ArgumentEnd{Outcome::NotFound, Error{number, {}}};
  } else if (const Error failure = destination.Library != nullptr
                                       ? IntoLibrary(context, name, probe, destination, &end)
                                       : IntoSlideFile(context, name, probe, destination, &end)) {
    end = ArgumentEnd{Outcome::Failed, failure};
  }
  return EndArgument(context, destination, end);
}

ArgumentEnd ExtractNamedSlide(ConversionContext& context, const std::string& name, ExtractionTarget& target) {
  Destination destination;
  destination.RunGoesOn = true;
  const std::vector<LibraryEntry>& entries = target.Library.Entries;
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const LibraryEntry& entry) { return SameLibraryName(entry.Name, name); });
  ArgumentEnd end;
  StartConsoleText(context, {}, kPrintExtraction);
  if (found == entries.end()) {
    end = Refuse(context, "slide " + name + " is not in library " + target.LibraryName);
    return EndArgument(context, destination, end);
  }
  const auto index = static_cast<std::size_t>(found - entries.begin());
  if (target.Taken[index]) {
    end = Refuse(context, "slide " + name + " is given twice");
    return EndArgument(context, destination, end);
  }
  target.Taken[index] = true;
  // A name made elsewhere may hold a '/', which would lead out of the current folder.
  if (found->Name.find('/') != std::string::npos) {
    end = Refuse(context, "name " + found->Name + " does not fit a file name");
    return EndArgument(context, destination, end);
  }
  context.SlideName = found->Name + "." + std::string(kSlideExtension);
  PrintText(context, std::string(kLineEnd) + context.SlideName + std::string(kLineEnd));
  if (const Error failure = IntoExtractedSlide(context, target.Library, *found, &end))
    end = ArgumentEnd{Outcome::Failed, failure};
  return EndArgument(context, destination, end);
}

int RuntimeErrorReport(ConversionContext& context, const Error& failure) {
  // The files are done first: a slide in progress is thrown away. The report follows the text so far, in the
  // same write.
  context.System.DiscardReplacement(context.Slide.File);
  PrintReport(context, failure);
  // The report is the last word: if the console refuses it too, the exit status still tells.
  static_cast<void>(WriteConsoleText(context));
  return failure.Number;
}

void EndOpenLine(ConversionContext& context) {
  // Text already written is the console's to end, before the next write.
  if (context.Turns == nullptr || context.ConsoleText.empty() || context.ConsoleText.ends_with(kLineEnd)) return;
  PrintText(context, kLineEnd);
}

std::string NotFoundText(const std::string& name, int number) {
  std::string message = "file " + name + " cannot be found ";
  AppendNumber(message, number);
  return message.append(kLineEnd);
}

int ParameterMissing(ConversionContext& context) {
  StartConsoleText(context, "parameter missing" + std::string(kLineEnd), kPrintParameterMissing);
  return WriteRunText(context, 0);
}

int WriteRunText(ConversionContext& context, int status) {
  if (const Error failure = WriteConsoleText(context)) return RuntimeErrorReport(context, failure);
  return status;
}

void UpperCase(std::string& name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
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

}  // namespace dwg2sld
