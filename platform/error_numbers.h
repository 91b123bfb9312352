// The converter's error numbers: the platform maps every system error to one of them, and core/error.h carries
// them with their locations.
#pragma once

namespace dwg2sld {

// Error numbers of the converter. Platform refusals keep their own small numbers (2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, or the raw errno); these are the converter's.
inline constexpr int kErrorNone = 0;
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorTooManyOpenFiles = 4;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorShortRead = 100;
inline constexpr int kErrorShortWrite = 101;
inline constexpr int kErrorFileNotOpen = 103;
inline constexpr int kErrorOutOfMemory = 203;

}  // namespace dwg2sld
