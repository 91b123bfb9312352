// A DXF file's groups read in pieces from its start: each group's code and its value line, and numbers parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/drawing_reader.h"
#include "core/error.h"
#include "platform/platform.h"

namespace dwg2sld {

// The file is read in pieces of this size.
inline constexpr std::size_t kGroupPieceSize = 64 * 1024;
// The most of one line that is kept; the rest of a longer line is passed over.
inline constexpr std::size_t kMaxGroupLine = 1024 * 1024;

class DxfGroupReader {
 public:
  DxfGroupReader(Platform& platform, DrawingReader& drawing) : platform_(platform), drawing_(drawing) {}

  // Reads the next group. *got is false at the end of the file, at a group cut by it, or at a line where a code is
  // due that is not one: no group is read after that.
  Error Next(bool* got);

  int Code() const { return code_; }
  // The value line without its line end; it stays valid until the next call.
  std::string_view Value() const { return value_; }

 private:
  Error NextLine(std::string_view* line, bool* got);
  Error Refill(bool* more);

  Platform& platform_;
  DrawingReader& drawing_;
  std::vector<std::uint8_t> piece_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool started_ = false;
  bool ended_ = false;  // no group is read any more
  std::string carry_;   // a line that runs on from one piece into the next
  int code_ = 0;
  std::string_view value_;
};

// A code line's value: decimal digits, spaces before and after them, an optional minus sign.
bool ParseGroupCode(std::string_view line, int* code);
// A number of a value line, with spaces before and after it; the whole line must be the number.
bool ParseGroupNumber(std::string_view line, double* value);

}  // namespace dwg2sld
