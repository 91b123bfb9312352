// Whole conversions in memory, and the check that a slide shows exactly the preview its drawing carries.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/drawing_builder.h"
#include "tests/support/slide_reader.h"

namespace dwg2sld::fixtures {

// The names a conversion in memory runs under, and the transcript's head for them.
inline constexpr char kDrawingName[] = "drawing.dwg";
inline constexpr char kSlideName[] = "drawing.sld";
inline constexpr char kTranscriptHead[] = "\r\nDRAWING.DWG\r\n";

// The slide written for a drawing without a convertible preview.
extern const Bytes kBlankSlide;

struct Conversion {
  int Status = 0;
  std::string Console;
  std::optional<Bytes> Slide;  // the slide file after the run, when there is one
  int Minute = -1;             // the minute of the slide's modification time, when there is a slide
};

// Runs the converter on the drawing, with an older slide in place when one is given, the options before the names.
Conversion ConvertInMemory(const Bytes& drawing, const std::optional<Bytes>& olderSlide = std::nullopt,
                           const std::vector<std::string>& options = {});

// The colour numbers 1 to 255 and their colours, written out independently of the converter's own table.
const std::array<Rgb, 256>& ReferenceColors();

// The colour number a palette colour is drawn in, by a plain nearest-colour search (entry 0 aside).
std::uint8_t NearestColorNumber(Rgb color);

// The preview picture as colour numbers on the canvas, and its 4:3 frame.
struct Picture {
  int Width = 0;
  int Height = 0;
  int PaddedWidth = 0;
  int PaddedHeight = 0;
  int OffsetX = 0;
  int OffsetY = 0;
  std::vector<std::uint8_t> Canvas;  // Width x Height, row 1 (the first stored row) first
};

// Decodes a bitmap preview (information header, palette, pixel data: the bytes its directory entry spans)
// by the simplest reading of the format. Nothing when it is not an 8-bit preview that can be drawn, or with
// allReleases an 8-bit or uncompressed 24 or 32-bit one within the larger limits (an 8-bit one that declares no
// colours then has all 256 palette entries).
std::optional<Picture> DecodePicture(const Bytes& bitmap, std::string* why, bool allReleases = false);

// Frames a picture of the sides to 4:3 and gives it a canvas of 0; false when the frame is too large for a slide.
bool FramePicture(std::int64_t width, std::int64_t height, Picture* picture);
// FramePicture without the canvas: the sides and the frame alone, for the checks of a frame.
bool FrameSides(std::int64_t width, std::int64_t height, Picture* picture);

// Colour numbers for 0x00RRGGBB values (-1: missing) by the plainest reading of the background rule: the most
// common value, the lowest of equally common ones, is not drawn, every other value gets its nearest colour.
void MapTrueColorsPlainly(const std::vector<std::int64_t>& values, Picture* picture);

// The bytes of the bitmap that a drawing's preview directory lists (the last bitmap entry), read plainly.
std::optional<Bytes> BitmapOfDrawing(const Bytes& drawing);

// The bytes of the PNG picture that a drawing's preview directory lists (the last PNG entry), read plainly.
std::optional<Bytes> PngOfDrawing(const Bytes& drawing);

// The vectors of a canvas by the plain nine-pass sweep, in slide dots placed so, offsets added.
std::vector<SlideVector> ExpectedVectors(std::vector<std::uint8_t> canvas, int width, int height, int offsetX,
                                         int offsetY, Dots placement = Dots::Classic);

// The slide parses, has the frame's header, rasterises to the picture pixel for pixel with every pixel covered
// at most once and every end point inside the frame, and holds the vectors of the reference sweep in order, their
// dots placed so (Centred for a run with --all-releases).
::testing::AssertionResult SlideShows(const Bytes& slide, const Picture& picture, Dots placement = Dots::Classic);
// SlideShows for a slide that has been parsed already.
::testing::AssertionResult SlideShows(const Slide& slide, const Picture& picture, Dots placement = Dots::Classic);

// SlideShows for the picture decoded from the bitmap, as a run with --all-releases or without it decodes and
// places it.
::testing::AssertionResult SlideShowsBitmap(const Bytes& slide, const Bytes& bitmap, bool allReleases = false);

bool operator==(const SlideVector& a, const SlideVector& b);
void PrintTo(const SlideVector& vector, std::ostream* out);

}  // namespace dwg2sld::fixtures
