// The picture interface: the bytes opened as the picture of their format, its verdict and sides, and its decoding
// with the moment its slide begins.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "core/conversion_context.h"
#include "platform/memory_platform.h"
#include "preview/open_picture.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/sample_drawings.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;

// Records the frame the slide is begun with, and whether the picture's canvas was there by then.
class RecordingStart : public SlideStart {
 public:
  explicit RecordingStart(const Picture& picture) : picture_(picture) {}
  Error Begin(std::int64_t frameWidth, std::int64_t frameHeight) override {
    Begun = true;
    Width = frameWidth;
    Height = frameHeight;
    CanvasAtBegin = picture_.Canvas() != nullptr;
    return kOk;
  }
  bool Begun = false;
  bool CanvasAtBegin = false;
  std::int64_t Width = 0;
  std::int64_t Height = 0;

 private:
  const Picture& picture_;
};

enum class Begins { Never, BeforeCanvas, AfterCanvas };

struct PictureCase {
  std::string Name;
  Bytes Preview;
  bool AllReleases;
  PictureFormat Format;
  PreviewOutcome Opened;
  std::string SizeLine;    // what opening prints
  PreviewOutcome Decoded;  // when opened as Converted
  Begins Start;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.Name; }

// A 3 x 2 palette PNG: a red and a blue pixel on black, the colour most pixels hold and so the background.
fixtures::PngSpec SmallPng() {
  fixtures::PngSpec png;
  png.Width = 3;
  png.Height = 2;
  png.Palette = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  png.Rows = fixtures::SampleRows({{0, 0, 2}, {0, 1, 0}});
  return png;
}

Bytes FourBitBitmap() {
  fixtures::BitmapSpec bitmap = fixtures::SmallBitmap();
  bitmap.BitCount = 4;
  return fixtures::BuildBitmap(bitmap);
}

Bytes BrokenPng() {
  fixtures::PngSpec png = SmallPng();
  png.CutStream = 4;
  return fixtures::BuildPng(png);
}

const PictureCase kCases[] = {
    {"Bitmap", fixtures::BuildBitmap(fixtures::SmallBitmap()), false, PictureFormat::Bitmap, PreviewOutcome::Converted,
     "8x6\r\n", PreviewOutcome::Converted, Begins::BeforeCanvas},
    {"BitmapAllReleases", fixtures::BuildBitmap(fixtures::SmallBitmap()), true, PictureFormat::Bitmap,
     PreviewOutcome::Converted, "8x6\r\n", PreviewOutcome::Converted, Begins::BeforeCanvas},
    {"FourBitBitmap", FourBitBitmap(), false, PictureFormat::Bitmap, PreviewOutcome::NoSlide, "8x6\r\n",
     PreviewOutcome::NoSlide, Begins::Never},
    {"FourBitBitmapAllReleases", FourBitBitmap(), true, PictureFormat::Bitmap, PreviewOutcome::Blank, "8x6\r\n",
     PreviewOutcome::Blank, Begins::Never},
    {"Png", fixtures::BuildPng(SmallPng()), true, PictureFormat::Png, PreviewOutcome::Converted, "3x2\r\n",
     PreviewOutcome::Converted, Begins::AfterCanvas},
    {"PngBrokenStream", BrokenPng(), true, PictureFormat::Png, PreviewOutcome::Converted, "3x2\r\n",
     PreviewOutcome::Blank, Begins::Never},
    {"PngWithoutSignature", Bytes(40, 0x55), true, PictureFormat::Png, PreviewOutcome::Blank, "", PreviewOutcome::Blank,
     Begins::Never},
};

class PictureInterface : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureInterface, OpensAndDecodesByItsFormat) {
  const PictureCase& c = GetParam();
  MemoryPlatform platform;
  ConversionContext context(platform);
  context.AllReleases = c.AllReleases;
  PreviewReader reader(platform, context.Drawing,
                       PreviewSource{0, static_cast<std::int64_t>(c.Preview.size()), c.Preview.data()});
  OwnedPicture owned;
  EXPECT_EQ(owned.Get(), nullptr);
  ASSERT_FALSE(OpenPicture(context, reader, c.Format, &owned));
  Picture& picture = *owned.Get();
  EXPECT_EQ(picture.Format(), c.Format);
  EXPECT_EQ(owned.Bitmap() != nullptr, c.Format == PictureFormat::Bitmap);
  EXPECT_EQ(owned.Png() != nullptr, c.Format == PictureFormat::Png);
  EXPECT_EQ(picture.Verdict(), c.Opened);
  EXPECT_EQ(context.ConsoleText, c.SizeLine);
  if (c.Opened != PreviewOutcome::Converted) return;

  RecordingStart start(picture);
  ASSERT_FALSE(picture.Decode(context, reader, start));
  EXPECT_EQ(picture.Verdict(), c.Decoded);
  EXPECT_EQ(start.Begun, c.Start != Begins::Never);
  if (!start.Begun) return;
  EXPECT_EQ(start.CanvasAtBegin, c.Start == Begins::AfterCanvas);
  EXPECT_EQ(start.Width, picture.PictureFrame().PaddedWidth);
  EXPECT_EQ(start.Height, picture.PictureFrame().PaddedHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureInterface, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.Name; });

// The canvas and frame through the interface are those of a plain reading of the bitmap, and the format's own
// values are read through the bitmap picture.
TEST(PictureInterface, BitmapCanvasIsThePlainReading) {
  const Bytes bitmap = fixtures::BuildBitmap(fixtures::SmallBitmap());
  const std::optional<fixtures::Picture> expected = fixtures::DecodePicture(bitmap, nullptr);
  ASSERT_TRUE(expected);
  MemoryPlatform platform;
  ConversionContext context(platform);
  PreviewReader reader(platform, context.Drawing,
                       PreviewSource{0, static_cast<std::int64_t>(bitmap.size()), bitmap.data()});
  OwnedPicture owned;
  ASSERT_FALSE(OpenPicture(context, reader, PictureFormat::Bitmap, &owned));
  ASSERT_NE(owned.Bitmap(), nullptr);
  EXPECT_EQ(owned.Bitmap()->Bitmap().BitCount, 8);
  EXPECT_FALSE(owned.Bitmap()->Truecolor());
  Picture& picture = *owned.Get();
  RecordingStart start(picture);
  ASSERT_FALSE(picture.Decode(context, reader, start));
  EXPECT_EQ(picture.Width(), expected->Width);
  EXPECT_EQ(picture.Height(), expected->Height);
  EXPECT_EQ(picture.PictureFrame().PaddedWidth, expected->PaddedWidth);
  EXPECT_EQ(picture.PictureFrame().OffsetY, expected->OffsetY);
  const std::size_t pixels = static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height());
  EXPECT_EQ(Bytes(picture.Canvas(), picture.Canvas() + pixels), expected->Canvas);
}

// A PNG's canvas holds its last row first, in the palette's colour numbers; its header is read through the PNG
// picture.
TEST(PictureInterface, PngCanvasHoldsTheLastRowFirst) {
  const Bytes png = fixtures::BuildPng(SmallPng());
  MemoryPlatform platform;
  ConversionContext context(platform);
  context.AllReleases = true;
  PreviewReader reader(platform, context.Drawing, PreviewSource{0, static_cast<std::int64_t>(png.size()), png.data()});
  OwnedPicture owned;
  ASSERT_FALSE(OpenPicture(context, reader, PictureFormatOf(png.data(), png.size()), &owned));
  ASSERT_NE(owned.Png(), nullptr);
  EXPECT_EQ(owned.Png()->Header().Width, 3);
  EXPECT_EQ(owned.Png()->Header().ColorType, fixtures::kPngPalette);
  Picture& picture = *owned.Get();
  RecordingStart start(picture);
  ASSERT_FALSE(picture.Decode(context, reader, start));
  const std::uint8_t red = fixtures::NearestColorNumber({255, 0, 0});
  const std::uint8_t blue = fixtures::NearestColorNumber({0, 0, 255});
  EXPECT_EQ(Bytes(picture.Canvas(), picture.Canvas() + 6), (Bytes{0, red, 0, 0, 0, blue}));
}

}  // namespace
}  // namespace dwg2sld
