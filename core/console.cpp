// Console output of the transcript.
#include "core/console.h"

namespace dwg2sld {

void StartConsoleText(ConversionContext& context, std::string_view text, Location where) {
  if (context.ConsoleText.empty()) context.ConsoleWhere = where;
  context.ConsoleText.append(text);
}

void PrintText(ConversionContext& context, std::string_view text) { context.ConsoleText.append(text); }

Error WriteConsoleText(ConversionContext& context) {
  if (context.ConsoleText.empty()) return kOk;
  if (context.Turns != nullptr) context.Turns->BeforeWrite(context.ConsoleText);
  const int number = context.System.WriteConsole(context.ConsoleText.data(), context.ConsoleText.size());
  context.ConsoleText.clear();
  return CheckedOperation(number, context.ConsoleWhere);
}

void AppendNumber(std::string& text, std::int64_t value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  // Work on the magnitude as unsigned so the most negative value has one too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  text.append(p, static_cast<std::size_t>(end - p));
}

}  // namespace dwg2sld
