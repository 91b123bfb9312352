// The loop of a run over its arguments, the console of a run of several, and an argument's exit status in each mode.
#include "driver/each_argument.h"

#include <cstddef>

#include "core/console.h"
#include "driver/out_of_memory.h"

namespace dwg2sld {
namespace {

// The terminal's controls the progress line takes.
constexpr std::string_view kSaveCursor = "\x1B\x37";     // ESC 7: the cursor's place saved
constexpr std::string_view kRestoreCursor = "\x1B\x38";  // ESC 8: the cursor back at the saved place
constexpr std::string_view kEraseToEnd = "\x1B[K";       // the rest of the line erased

}  // namespace

RunConsole::RunConsole(Platform& platform, std::size_t count)
    : platform_(platform), count_(count), progress_(count > 1 && platform.DiagnosticIsTerminal()) {}

void RunConsole::Show(std::size_t index, const std::string& name) {
  if (!progress_) return;
  // On a line the text before left open (standard output may be this terminal) the progress line follows that
  // text, the cursor saved before it, so that its clearing leaves the text as it was.
  std::string line(lineOpen_ ? kSaveCursor : "\r");
  line += "dwg2sld: ";
  AppendNumber(line, static_cast<std::int64_t>(index + 1));
  line += " of ";
  AppendNumber(line, static_cast<std::int64_t>(count_));
  line += ": " + name;
  line += kEraseToEnd;
  static_cast<void>(platform_.WriteDiagnostic(line.data(), line.size()));
  onScreen_ = true;
  afterText_ = lineOpen_;
}

void RunConsole::Clear() {
  if (!onScreen_) return;
  // Back to the line's start, or to the saved cursor, and the rest of the line erased.
  std::string clear(afterText_ ? kRestoreCursor : "\r");
  clear += kEraseToEnd;
  static_cast<void>(platform_.WriteDiagnostic(clear.data(), clear.size()));
  onScreen_ = false;
}

void RunConsole::BeforeWrite(std::string& text) {
  // Standard output and standard error may be one terminal: the text goes where the progress line stood.
  Clear();
  if (lineOpen_) text.insert(0, kLineEnd);
  lineOpen_ = !text.ends_with(kLineEnd);
}

int ExitStatus(const ArgumentEnd& end, Mode mode) {
  if (end.What == Outcome::NotFound && mode == Mode::Lone) return 0;
  return end.Cause.Number;
}

LoopEnd ForEachArgument(Platform& platform, const CommandLine& line, std::span<const std::string> names,
                        Destination& destination, RunConsole* console) {
  LoopEnd loop;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (console != nullptr) console->Show(k, names[k]);
    ConversionContext context(platform);
    const CurrentContext current(context);
    TakeOptions(line, context);
    context.Turns = console;
    const ArgumentEnd end = RunArgument(context, names[k], destination);
    const int status = ExitStatus(end, line.RunMode);
    if (end.What == Outcome::Unwritten) {
      loop = LoopEnd{status, true};
      break;
    }
    if (loop.Status == 0) loop.Status = status;
  }
  if (console != nullptr) console->Clear();
  return loop;
}

}  // namespace dwg2sld
