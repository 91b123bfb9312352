// What every preview picture offers, whatever its format: the verdict, the sides, the frame and the decoding.
#pragma once

#include <cstdint>

#include "core/conversion_context.h"
#include "core/error.h"
#include "core/preview_source.h"
#include "core/slide_start.h"
#include "preview/bitmap_header.h"

namespace dwg2sld {

// How a preview's bytes are laid out: a device-independent bitmap without its file header, or a PNG picture.
enum class PictureFormat { Bitmap, Png };

// A preview picture behind one two-step contract: opened (its header, the size line, its frame, its limits), then
// decoded onto a canvas that it owns. Each format is a class of its own; callers need only this.
class Picture {
 public:
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  virtual PictureFormat Format() const = 0;
  // Once opened: Converted while the picture is to be decoded and drawn; Blank or NoSlide when not. After Decode:
  // Converted when the canvas holds the picture, Blank when it is not to be drawn after all.
  PreviewOutcome Verdict() const { return verdict_; }
  // The sides in pixels, and the picture widened to 4:3 around them.
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  const Frame& PictureFrame() const { return frame_; }
  // After Decode: Width x Height colour numbers, row 1 first (0: nothing drawn). Its memory is the picture's, and
  // whoever cuts it into runs may use it up.
  std::uint8_t* Canvas() const { return canvas_; }

  // Decodes an opened picture onto its canvas and begins its slide through start, at the moment its format allows:
  // a bitmap's before its palette and pixels are read, a PNG's once the whole picture is decoded (a PNG that breaks
  // a rule of the format gets the blank slide, so its slide cannot be begun earlier; Verdict is then Blank and no
  // slide is begun). The slide is of the picture's frame.
  virtual Error Decode(ConversionContext& context, PreviewReader& reader, SlideStart& start) = 0;

 protected:
  Picture() = default;
  // Never destroyed through the interface: its owner holds the picture of its format.
  ~Picture() = default;
  void SetVerdict(PreviewOutcome verdict) { verdict_ = verdict; }
  void SetSides(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    frame_ = FrameToFourByThree(width, height);
  }
  void SetCanvas(std::uint8_t* canvas) { canvas_ = canvas; }

 private:
  PreviewOutcome verdict_ = PreviewOutcome::Blank;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  Frame frame_{0, 0, 0, 0};
  std::uint8_t* canvas_ = nullptr;
};

}  // namespace dwg2sld
