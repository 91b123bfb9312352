// The runs of drawings into slide files: one drawing alone, or a batch of them.
#include <set>

#include "driver/run_modes.h"

namespace dwg2sld {

int RunLone(ConversionContext& context, const CommandLine& line) {
  if (line.Names.empty()) return ParameterMissing(context);
  Destination destination;
  if (line.Names.size() >= 2) destination.SlideName = line.Names[1];
  return ForEachArgument(context.System, line, std::span(line.Names).first(1), destination).Status;
}

int RunBatch(ConversionContext& context, const CommandLine& line) {
  if (line.Names.empty()) return ParameterMissing(context);
  std::set<std::string> slideNames;
  Destination destination;
  destination.Given = &slideNames;
  destination.RunGoesOn = true;
  RunConsole console(context.System, line.Names.size());
  return ForEachArgument(context.System, line, line.Names, destination, &console).Status;
}

}  // namespace dwg2sld
