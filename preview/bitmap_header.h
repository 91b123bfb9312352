// The preview's bitmap header: its fields, the 4:3 frame, and whether the preview can be drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/conversion_context.h"
#include "core/error.h"

namespace dwg2sld {

// Fields of the bitmap information header, as offsets from the bitmap's start.
inline constexpr std::size_t kHeaderSizeField = 0;    // HeaderSize: bytes of the header; the palette follows it
inline constexpr std::size_t kWidthField = 4;         // Width in pixels, signed
inline constexpr std::size_t kHeightField = 8;        // Height in pixels, signed
inline constexpr std::size_t kBitCountField = 14;     // bits per pixel, after the 2-byte plane count (dropped)
inline constexpr std::size_t kCompressionField = 16;  // 0 uncompressed, 1 run-length encoded
inline constexpr std::size_t kColorCountField = 32;   // palette entries, after image size and resolutions (dropped)
inline constexpr std::size_t kBitmapHeaderRead = 36;  // the header bytes read, up to and with ColorCount

inline constexpr std::int32_t kCoreHeaderSize = 12;  // the old header with 16-bit fields, declined
inline constexpr std::uint16_t kSupportedBitCount = 8;
inline constexpr std::int64_t kMaxBufferSize = 65535;  // pixel data and canvas
// With --all-releases: the largest preview the CAD program writes (2560 x 2560), and its data.
inline constexpr std::int64_t kMaxPicturePixels = 6553600;
inline constexpr std::int64_t kMaxPictureDataSize = 33554432;
inline constexpr std::int64_t kMaxPaddedWidth = 6553;    // keeps every from-X below 0x8000 dots
inline constexpr std::int64_t kMaxPaddedHeight = 13107;  // keeps every y within 16 bits of dots

// The picture widened to 4:3 and centred, in exact arithmetic.
struct Frame {
  std::int64_t PaddedWidth;
  std::int64_t PaddedHeight;
  std::int64_t OffsetX;
  std::int64_t OffsetY;
};

Frame FrameToFourByThree(std::int32_t width, std::int32_t height);

// Whether the frame's dot extents fit the slide's 16-bit values.
bool FrameFits(const Frame& frame);

// Completes the release label's line with the picture's width, "x", its height and a line end.
void PrintSizeLine(ConversionContext& context, std::int32_t width, std::int32_t height);

// Reads the bitmap header at the preview's start, printing the size line once width and height are known, and
// sets the header values and PixelDataLength.
Error ReadBitmapHeader(ConversionContext& context);

// Frames the picture to 4:3 and sets the geometry from the frame.
Frame FramePreview(ConversionContext& context);

// Whether the preview read so far can be drawn on a canvas and in a slide, by the limits of the run's mode.
bool PreviewFits(const ConversionContext& context, const Frame& frame);

}  // namespace dwg2sld
