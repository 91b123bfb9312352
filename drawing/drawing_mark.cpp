// Whether a file's first bytes are those of a drawing.
#include "drawing/drawing_mark.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "drawing/release.h"

namespace dwg2sld {
namespace {

// A DWG drawing's version string: "AC", then digits or dots up to its full size.
constexpr std::string_view kDwgMarkPrefix = "AC";
constexpr std::size_t kDwgMarkSize = static_cast<std::size_t>(kVersionStringSize);
// A binary DXF file's sentinel.
constexpr std::string_view kBinaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1A\0", 22};
// The group codes that may open an ASCII DXF file: a section's start, and a comment.
constexpr std::string_view kSectionCode = "0";
constexpr std::string_view kCommentCode = "999";
constexpr std::string_view kSectionValue = "SECTION";

bool StartsAsDwg(const std::uint8_t* start, std::size_t size) {
  if (size < kDwgMarkSize || start[0] != kDwgMarkPrefix[0] || start[1] != kDwgMarkPrefix[1]) return false;
  for (std::size_t i = kDwgMarkPrefix.size(); i < kDwgMarkSize; ++i) {
    if ((start[i] < '0' || start[i] > '9') && start[i] != '.') return false;
  }
  return true;
}

// The line that starts at *at, without its line end (LF or CR LF); *at moves past the line end. Without a line end,
// the line runs to the end of the bytes and *ended is false.
std::string_view TakeLine(std::string_view bytes, std::size_t* at, bool* ended) {
  const std::size_t feed = bytes.find('\n', *at);
  *ended = feed != std::string_view::npos;
  const std::size_t end = *ended ? feed : bytes.size();
  std::string_view line = bytes.substr(*at, end - *at);
  *at = *ended ? feed + 1 : bytes.size();
  if (*ended && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string_view WithoutTrailingSpaces(std::string_view text) {
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

// A code line's digits (optional spaces around them) without their leading zeros, so that the code is compared by
// its value however many digits it has; false when the line is not a code line.
bool CodeDigits(std::string_view line, std::string_view* digits) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  line = WithoutTrailingSpaces(line.substr(first));
  if (line.empty() || !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const std::size_t significant = line.find_first_not_of('0');
  *digits = significant == std::string_view::npos ? kSectionCode : line.substr(significant);
  return true;
}

}  // namespace

bool StartsAsAsciiDxf(const std::uint8_t* start, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(start), std::min(size, kDrawingMarkWindow));
  std::size_t at = 0;
  bool ended = false;
  std::string_view code;
  if (!CodeDigits(TakeLine(bytes, &at, &ended), &code) || !ended) return false;
  if (code != kSectionCode && code != kCommentCode) return false;
  if (at == bytes.size()) return false;  // no value line follows
  const std::string_view value = TakeLine(bytes, &at, &ended);
  return code == kCommentCode || WithoutTrailingSpaces(value) == kSectionValue;
}

bool StartsAsDrawing(const std::uint8_t* start, std::size_t size) {
  if (StartsAsDwg(start, size)) return true;
  if (size >= kBinaryDxfSentinel.size() &&
      std::memcmp(start, kBinaryDxfSentinel.data(), kBinaryDxfSentinel.size()) == 0)
    return true;
  return StartsAsAsciiDxf(start, size);
}

}  // namespace dwg2sld
