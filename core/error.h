// Error numbers with the place of the failing step, and the one way they travel up to the report; the numbers
// themselves are the platform's, which maps every system error to them.
#pragma once

#include <cstdint>

#include "platform/error_numbers.h"

namespace dwg2sld {

// The operation that failed: the first group of the report's location.
enum class Operation : std::uint16_t {
  None = 0x0000,
  MainSequence = 0x0001,
  ProcessDrawing = 0x0002,
  DetectRelease = 0x0003,
  ReadImageSeeker = 0x0004,
  ReadPreviewDirectory = 0x0005,
  ConvertPreview = 0x0006,
  BeginSlide = 0x0007,
  AddVector = 0x0008,
  FinishSlide = 0x0009,
  WriteBlankSlide = 0x000A,
  StampRelease = 0x000B,
  ExtractRuns = 0x000C,
  ReadLibrary = 0x000D,
  WriteLibrary = 0x000E,
  TakeSlide = 0x000F,
  ReadDxf = 0x0010,
  ExtractSlide = 0x0011,
};

// Where a checked operation stands: the operation and its step, printed as "OOOO:SSSS".
struct Location {
  Operation Op = Operation::None;
  std::uint16_t Step = 0;
};

// The outcome of a checked operation: error number 0 for success.
struct [[nodiscard]] Error {
  int Number = 0;
  Location Where{};

  explicit operator bool() const { return Number != 0; }
};

inline constexpr Error kOk{};

// What became of a drawing's preview: a slide of its vectors, the blank slide, or no slide at all (the classic
// run's preview that is not 8 bits per pixel).
enum class PreviewOutcome { Converted, Blank, NoSlide };

// A platform result turned into the converter's outcome at a known place.
inline Error CheckedOperation(int number, Location where) { return Error{number, where}; }

}  // namespace dwg2sld

// Returns from the enclosing operation when a checked step failed.
#define DWG2SLD_TRY(expression)                                          \
  do {                                                                   \
    if (const ::dwg2sld::Error failure_ = (expression)) return failure_; \
  } while (false)
