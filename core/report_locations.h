// Every place where a run can stop with a report: the operation, its step, and what was being done there.
#pragma once

#include <string_view>

#include "core/error.h"

namespace dwg2sld {

// Printed as "OOOO:SSSS" in "Runtime error NNN at OOOO:SSSS."; the manual page and the README list the same.
inline constexpr Location kPrintParameterMissing{Operation::MainSequence, 0x0002};
inline constexpr Location kPrintHelp{Operation::MainSequence, 0x000A};
inline constexpr Location kPrintVersion{Operation::MainSequence, 0x000C};
inline constexpr Location kPrintNotFound{Operation::MainSequence, 0x0004};
inline constexpr Location kPrintTranscriptHead{Operation::MainSequence, 0x0006};
inline constexpr Location kPrintLibraryMessage{Operation::MainSequence, 0x0090};
inline constexpr Location kPrintLibraryLine{Operation::MainSequence, 0x0091};
inline constexpr Location kPrintListing{Operation::MainSequence, 0x0092};
inline constexpr Location kPrintRemoval{Operation::MainSequence, 0x0093};
inline constexpr Location kPrintExtraction{Operation::MainSequence, 0x0094};
inline constexpr Location kAllocateRunMemory{Operation::MainSequence, 0x00A0};
inline constexpr Location kOpenOlderSlide{Operation::MainSequence, 0x0081};
inline constexpr Location kCloseOlderSlide{Operation::MainSequence, 0x0083};
inline constexpr Location kOpenDrawing{Operation::ProcessDrawing, 0x0001};
inline constexpr Location kSizeDrawing{Operation::ProcessDrawing, 0x0002};
inline constexpr Location kCloseDrawing{Operation::ProcessDrawing, 0x0007};
inline constexpr Location kReadVersionString{Operation::DetectRelease, 0x0002};
inline constexpr Location kReadImageSeeker{Operation::ReadImageSeeker, 0x0001};
inline constexpr Location kReadSentinel{Operation::ReadPreviewDirectory, 0x0002};
inline constexpr Location kReadOverallSize{Operation::ReadPreviewDirectory, 0x0003};
inline constexpr Location kReadEntryCount{Operation::ReadPreviewDirectory, 0x0004};
inline constexpr Location kReadEntries{Operation::ReadPreviewDirectory, 0x0005};
inline constexpr Location kReadBitmapSides{Operation::ReadPreviewDirectory, 0x0006};
inline constexpr Location kSeekBitmap{Operation::ConvertPreview, 0x0001};
inline constexpr Location kReadHeaderSize{Operation::ConvertPreview, 0x0002};
inline constexpr Location kReadWidthAndHeight{Operation::ConvertPreview, 0x0003};
inline constexpr Location kReadHeaderRest{Operation::ConvertPreview, 0x0005};
inline constexpr Location kReadPalette{Operation::ConvertPreview, 0x0009};
inline constexpr Location kReadPixelData{Operation::ConvertPreview, 0x000B};
inline constexpr Location kAllocateCanvas{Operation::ConvertPreview, 0x000C};
inline constexpr Location kCountTrueColors{Operation::ConvertPreview, 0x000D};
inline constexpr Location kReadPng{Operation::ConvertPreview, 0x0010};
inline constexpr Location kDecodePng{Operation::ConvertPreview, 0x0011};
inline constexpr Location kExtractRunsMemory{Operation::ExtractRuns, 0x0001};
inline constexpr Location kCreateSlide{Operation::BeginSlide, 0x0001};
inline constexpr Location kWriteSlideHeader{Operation::BeginSlide, 0x0002};
inline constexpr Location kWriteVectorBlock{Operation::AddVector, 0x0003};
inline constexpr Location kWriteLastVectors{Operation::FinishSlide, 0x0001};
inline constexpr Location kWriteEndRecord{Operation::FinishSlide, 0x0002};
inline constexpr Location kCommitSlide{Operation::FinishSlide, 0x0003};
inline constexpr Location kCreateBlankSlide{Operation::WriteBlankSlide, 0x0001};
inline constexpr Location kWriteBlankHeader{Operation::WriteBlankSlide, 0x0002};
inline constexpr Location kWriteBlankEndRecord{Operation::WriteBlankSlide, 0x0006};
inline constexpr Location kCommitBlankSlide{Operation::WriteBlankSlide, 0x0007};
inline constexpr Location kOpenSlideForStamp{Operation::StampRelease, 0x0001};
inline constexpr Location kCloseStampOpening{Operation::StampRelease, 0x0005};
inline constexpr Location kReopenSlideForStamp{Operation::StampRelease, 0x0006};
inline constexpr Location kCloseStampReopening{Operation::StampRelease, 0x0008};
inline constexpr Location kLockLibrary{Operation::ReadLibrary, 0x0001};
inline constexpr Location kReadLibraryDirectory{Operation::ReadLibrary, 0x0002};  // judged, never reported
inline constexpr Location kReadLibrarySlide{Operation::ReadLibrary, 0x0003};
inline constexpr Location kCloseLibrary{Operation::ReadLibrary, 0x0004};
inline constexpr Location kCreateLibrary{Operation::WriteLibrary, 0x0001};
inline constexpr Location kWriteLibraryDirectory{Operation::WriteLibrary, 0x0002};
inline constexpr Location kCopyIntoLibrary{Operation::WriteLibrary, 0x0003};
inline constexpr Location kCommitLibrary{Operation::WriteLibrary, 0x0004};
inline constexpr Location kOpenTakenSlide{Operation::TakeSlide, 0x0001};
inline constexpr Location kCheckTakenSlide{Operation::TakeSlide, 0x0002};
inline constexpr Location kCopyTakenSlide{Operation::TakeSlide, 0x0003};
inline constexpr Location kCloseTakenSlide{Operation::TakeSlide, 0x0004};
// A slide taken out of a library (`--extract`) into a file of its own.
inline constexpr Location kCreateExtractedSlide{Operation::ExtractSlide, 0x0001};
inline constexpr Location kReadExtractedSlide{Operation::ExtractSlide, 0x0002};
inline constexpr Location kWriteExtractedSlide{Operation::ExtractSlide, 0x0003};
inline constexpr Location kCommitExtractedSlide{Operation::ExtractSlide, 0x0004};
// Reading an ASCII DXF file (`--all-releases`, `--entities`): its groups in pieces, and the preview's bytes.
inline constexpr Location kReadDxf{Operation::ReadDxf, 0x0001};
inline constexpr Location kAllocateDxfPreview{Operation::ReadDxf, 0x0002};

struct ReportLocation {
  Location Where;
  std::string_view Meaning;  // as the README's table says it, with `code` for the program's own words
};

// The table of report locations, in the order of the run.
inline constexpr ReportLocation kReportLocations[] = {
    {kPrintParameterMissing, "printing `parameter missing`"},
    {kPrintHelp, "printing the `--help` text"},
    {kPrintVersion, "printing the `--version` line"},
    {kPrintNotFound, "printing the `cannot be found` message"},
    {kPrintTranscriptHead, "printing the transcript head (empty line and drawing name)"},
    {kPrintLibraryMessage, "printing a message about the library itself (`--library`, `--list`, `--remove`)"},
    {kPrintLibraryLine, "printing the library's closing line"},
    {kPrintListing, "printing the listing of `--list`"},
    {kPrintRemoval, "printing the `is not in library` messages of `--remove`"},
    {kPrintExtraction, "printing what `--extract` says of a slide"},
    {kAllocateRunMemory, "allocating the run's own memory: its names, texts and lists"},
    {kLockLibrary, "locking the library against other runs (`--library`, `--remove`)"},
    {kOpenOlderSlide, "opening an existing slide to give it write permission"},
    {kCloseOlderSlide, "closing that slide again"},
    {kOpenDrawing, "opening the drawing"},
    {kSizeDrawing, "taking the drawing's size"},
    {kCloseDrawing, "closing the drawing"},
    {kReadVersionString, "reading the version string"},
    {kReadImageSeeker, "seeking to and reading the image seeker"},
    {kReadSentinel, "seeking to the preview directory and reading its sentinel"},
    {kReadOverallSize, "reading the directory's size"},
    {kReadEntryCount, "reading the directory's entry count"},
    {kReadEntries, "reading the directory's entries"},
    {kReadBitmapSides, "seeking to and reading the sides of each of several bitmaps (`--all-releases`)"},
    {kSeekBitmap, "seeking to the bitmap preview"},
    {kReadHeaderSize, "reading the bitmap header's size"},
    {kReadWidthAndHeight, "reading the bitmap's width and height"},
    {kReadHeaderRest, "reading the rest of the bitmap header"},
    {kReadPalette, "seeking to and reading the palette"},
    {kReadPixelData, "allocating, seeking to and reading the pixel data"},
    {kAllocateCanvas, "allocating the canvas"},
    {kCountTrueColors, "counting the colours of a truecolor preview (`--all-releases`)"},
    {kReadPng, "allocating, seeking to and reading the PNG picture (`--all-releases`)"},
    {kDecodePng, "decoding the PNG picture (`--all-releases`)"},
    {kCreateSlide, "creating the slide"},
    {kWriteSlideHeader, "writing the slide header"},
    {kReadDxf, "reading the first bytes and the groups of a DXF drawing (`--all-releases`, `--entities`)"},
    {kAllocateDxfPreview, "allocating the preview of a DXF drawing (`--all-releases`)"},
    {kExtractRunsMemory, "allocating the working memory of a large run extraction (`--all-releases`)"},
    {kWriteVectorBlock, "writing a block of 100 vectors"},
    {kWriteLastVectors, "writing the last vectors"},
    {kWriteEndRecord, "writing the end record"},
    {kCommitSlide, "closing the slide and renaming it into place"},
    {kCreateBlankSlide, "creating the blank slide"},
    {kWriteBlankHeader, "writing the blank slide's header"},
    {kWriteBlankEndRecord, "writing the blank slide's end record"},
    {kCommitBlankSlide, "closing the blank slide and renaming it into place"},
    {kOpenSlideForStamp, "opening the slide for the release stamp"},
    {kCloseStampOpening, "closing that first opening"},
    {kReopenSlideForStamp, "opening the slide again to set its time"},
    {kCloseStampReopening, "closing the second opening"},
    {kOpenTakenSlide, "opening a slide file given to `--library` and taking its size"},
    {kCheckTakenSlide, "reading that slide file to check it"},
    {kCopyTakenSlide, "allocating a copy buffer, reading that slide file and adding it to the collected slides"},
    {kCloseTakenSlide, "closing that slide file"},
    {kCreateLibrary, "creating the library's temporary file, or refusing a library the run may not write"},
    {kWriteLibraryDirectory, "writing the library's header and directory"},
    {kReadLibrarySlide, "seeking to and reading a slide of the older library or of the collected slides"},
    {kCopyIntoLibrary, "allocating the copy buffer and writing a slide into the library"},
    {kCommitLibrary, "flushing the library to the disk, closing it and renaming it into place"},
    {kCloseLibrary, "closing the older library"},
    {kCreateExtractedSlide, "creating the file of a slide taken out (`--extract`)"},
    {kReadExtractedSlide, "allocating, seeking to and reading the slide in the library"},
    {kWriteExtractedSlide, "writing that slide into its file"},
    {kCommitExtractedSlide, "closing that slide's file and renaming it into place"},
};

}  // namespace dwg2sld
