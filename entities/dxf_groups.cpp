// A DXF file's groups read in pieces from its start: each group's code and its value line, and numbers parsed.
#include "entities/dxf_groups.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/report_locations.h"

namespace dwg2sld {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';  // before a line feed, part of the line end

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

}  // namespace

bool ParseGroupCode(std::string_view line, int* code) {
  line = Trimmed(line);
  if (line.empty()) return false;
  const auto [end, fault] = std::from_chars(line.data(), line.data() + line.size(), *code);
  return fault == std::errc{} && end == line.data() + line.size();
}

bool ParseGroupNumber(std::string_view line, double* value) {
  line = Trimmed(line);
  if (!line.empty() && line.front() == '+') line.remove_prefix(1);
  if (line.empty()) return false;
  const auto [end, fault] = std::from_chars(line.data(), line.data() + line.size(), *value);
  return fault == std::errc{} && end == line.data() + line.size();
}

Error DxfGroupReader::Refill(bool* more) {
  if (!started_) {
    started_ = true;
    piece_.resize(kGroupPieceSize);
    DWG2SLD_TRY(SeekDrawing(platform_, drawing_, 0, kReadDxf));
  }
  const std::int64_t left = drawing_.Size - drawing_.Position;
  *more = left > 0;
  if (!*more) return kOk;
  const auto size = static_cast<std::size_t>(std::min<std::int64_t>(left, kGroupPieceSize));
  DWG2SLD_TRY(ReadDrawing(platform_, drawing_, piece_.data(), size, kReadDxf));
  at_ = 0;
  end_ = size;
  return kOk;
}

Error DxfGroupReader::NextLine(std::string_view* line, bool* got) {
  *got = false;
  bool carried = false;
  carry_.clear();
  while (true) {
    if (at_ == end_) {
      bool more = false;
      DWG2SLD_TRY(Refill(&more));
      if (!more) {
        // The last line has no line end.
        if (!carried) return kOk;
        if (!carry_.empty() && carry_.back() == kCarriageReturn) carry_.pop_back();
        *line = carry_;
        *got = true;
        return kOk;
      }
    }
    const auto* start = reinterpret_cast<const char*>(piece_.data()) + at_;
    const std::size_t size = end_ - at_;
    const auto* feed = static_cast<const char*>(std::memchr(start, kLineFeed, size));
    if (feed == nullptr) {
      carry_.append(start, std::min(size, kMaxGroupLine - std::min(kMaxGroupLine, carry_.size())));
      carried = true;
      at_ = end_;
      continue;
    }
    const auto length = static_cast<std::size_t>(feed - start);
    at_ += length + 1;
    std::string_view whole(start, length);
    if (carried) {
      carry_.append(start, std::min(length, kMaxGroupLine - std::min(kMaxGroupLine, carry_.size())));
      whole = carry_;
    }
    if (!whole.empty() && whole.back() == kCarriageReturn) whole.remove_suffix(1);
    *line = whole;
    *got = true;
    return kOk;
  }
}

Error DxfGroupReader::Next(bool* got) {
  *got = false;
  if (ended_) return kOk;
  std::string_view line;
  bool have = false;
  DWG2SLD_TRY(NextLine(&line, &have));
  if (!have || !ParseGroupCode(line, &code_)) {
    ended_ = true;
    return kOk;
  }
  DWG2SLD_TRY(NextLine(&value_, &have));
  if (!have) {
    ended_ = true;
    return kOk;
  }
  *got = true;
  return kOk;
}

}  // namespace dwg2sld
