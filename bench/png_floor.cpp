// The floor for a PNG preview's conversion: reads the drawing's bytes as the floor program does, decodes the PNG
// picture among them whole with libpng's simplified reader, and writes as many bytes of a slide as the converter
// does. What a conversion costs beyond this is its work past the decoding; this against the floor is libpng's.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>

namespace {

// Large enough for any slide of the largest canvas, 6,553,600 pixels with --all-releases: 33 bytes and 10 per
// pixel; that also holds the largest picture entry read (33,554,432 bytes). Pages never touched cost nothing.
constexpr std::size_t kBufferSize = 33 + std::size_t{10} * 6553600;
unsigned char buffer[kBufferSize];
// The largest picture the converter takes, 2560 x 2560, decoded to four bytes a pixel at most.
constexpr png_uint_32 kMaxSide = 2560;
unsigned char picture[std::size_t{4} * kMaxSide * kMaxSide];
// At most 256 entries of at most four bytes.
unsigned char colormap[256 * 4];
constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool ParseCount(const char* text, std::size_t* count) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || value > kBufferSize) return false;
  *count = static_cast<std::size_t>(value);
  return true;
}

// Decodes the PNG that starts at the first signature among the bytes: 8-bit channels, a palette picture as its
// indices and its colour map, as the file stores them.
bool DecodePng(const unsigned char* bytes, std::size_t size) {
  const unsigned char* const end = bytes + size;
  const unsigned char* const start = std::search(bytes, end, std::begin(kSignature), std::end(kSignature));
  if (start == end) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, start, static_cast<std::size_t>(end - start)) == 0) return false;
  if (image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return false;
  }
  image.format &= ~PNG_FORMAT_FLAG_LINEAR;
  return png_image_finish_read(&image, nullptr, picture, 0, colormap) != 0;
}

}  // namespace

// dwg2sld_png_floor DRAWING READ_BYTES SLIDE WRITE_BYTES
int main(int argc, char** argv) {
  std::size_t readBytes = 0;
  std::size_t writeBytes = 0;
  if (argc != 5 || !ParseCount(argv[2], &readBytes) || !ParseCount(argv[4], &writeBytes)) return 2;
  const int drawing = open(argv[1], O_RDONLY);
  if (drawing < 0 || read(drawing, buffer, readBytes) != static_cast<ssize_t>(readBytes)) return 1;
  close(drawing);
  if (!DecodePng(buffer, readBytes)) return 1;
  const int slide = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (slide < 0 || write(slide, buffer, writeBytes) != static_cast<ssize_t>(writeBytes)) return 1;
  return close(slide) == 0 ? 0 : 1;
}
