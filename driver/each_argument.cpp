// The loop of a run over its arguments, its progress line, and an argument's exit status in each mode.
#include "driver/each_argument.h"

#include <cstddef>

#include "core/console.h"
#include "driver/out_of_memory.h"

namespace dwg2sld {
namespace {

// The progress line of a run of several arguments, on standard error when it is a terminal, rewritten in place.
class Progress {
 public:
  Progress(Platform& platform, std::size_t count)
      : platform_(platform), count_(count), shown_(count > 1 && platform.DiagnosticIsTerminal()) {}

  void Show(std::size_t index, const std::string& name) {
    if (!shown_) return;
    std::string line = "\rdwg2sld: ";
    AppendNumber(line, static_cast<std::int64_t>(index + 1));
    line += " of ";
    AppendNumber(line, static_cast<std::int64_t>(count_));
    line += ": " + name + "\x1B[K";  // the rest of the line cleared
    static_cast<void>(platform_.WriteDiagnostic(line.data(), line.size()));
  }

  void Clear() {
    if (!shown_) return;
    constexpr std::string_view kClear = "\r\x1B[K";
    static_cast<void>(platform_.WriteDiagnostic(kClear.data(), kClear.size()));
  }

 private:
  Platform& platform_;
  std::size_t count_;
  bool shown_;
};

}  // namespace

int ExitStatus(const ArgumentEnd& end, Mode mode) {
  if (end.What == Outcome::NotFound && mode == Mode::Lone) return 0;
  return end.Cause.Number;
}

LoopEnd ForEachArgument(Platform& platform, const CommandLine& line, std::span<const std::string> names,
                        Destination& destination) {
  LoopEnd loop;
  Progress progress(platform, names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    progress.Show(k, names[k]);
    ConversionContext context(platform);
    const CurrentContext current(context);
    context.AllReleases = line.AllReleases;
    const ArgumentEnd end = RunArgument(context, names[k], destination);
    const int status = ExitStatus(end, line.RunMode);
    if (end.What == Outcome::Unwritten) {
      progress.Clear();
      return LoopEnd{status, true};
    }
    if (loop.Status == 0) loop.Status = status;
  }
  progress.Clear();
  return loop;
}

}  // namespace dwg2sld
