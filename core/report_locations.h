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
};

}  // namespace dwg2sld
