// PNG previews: our own walk over the chunk list for the rules libpng does not enforce, then libpng's sequential
// reader, row by row (pass by pass when interlaced), straight onto the canvas or into one RGB value per pixel.
#include "preview/png_picture.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

#include "core/byte_order.h"
#include "preview/bitmap_header.h"
#include "preview/color_numbers.h"
#include "preview/palette.h"

namespace dwg2sld {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};  // the PNG signature
constexpr std::size_t kChunkHeadSize = 8;                                              // a chunk's length and type
constexpr std::size_t kChunkCrcSize = 4;          // the CRC after a chunk's data, over its type and data
constexpr std::uint32_t kIhdrLength = 13;         // width, height, depth, colour type, compression, filter, interlace
constexpr std::size_t kHeaderSize = 33;           // the signature and the whole IHDR chunk
constexpr std::uint32_t kMaxUint31 = 0x7FFFFFFF;  // the largest chunk length and side the format allows
constexpr std::uint8_t kAncillaryBit = 0x20;      // in a chunk type's first letter: clear for a critical chunk
constexpr std::size_t kRgbSize = 3;               // a PLTE entry: red, green, blue
constexpr std::uint8_t kLeastDrawnAlpha = 128;    // pixels and palette entries less opaque than this are not drawn
constexpr std::size_t kLargestChunk =
    kMaxPictureDataSize;  // the largest PNG entry: libpng refuses no chunk by its size

constexpr std::uint32_t ChunkType(const char (&name)[5]) {
  return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16) |
         (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}
constexpr std::uint32_t kIhdr = ChunkType("IHDR");
constexpr std::uint32_t kPlte = ChunkType("PLTE");
constexpr std::uint32_t kTrns = ChunkType("tRNS");
constexpr std::uint32_t kIdat = ChunkType("IDAT");
constexpr std::uint32_t kIend = ChunkType("IEND");

// The colour types of IHDR.
constexpr std::uint8_t kGray = 0;
constexpr std::uint8_t kRgb = 2;
constexpr std::uint8_t kPalette = 3;
constexpr std::uint8_t kGrayAlpha = 4;
constexpr std::uint8_t kRgba = 6;

int Channels(std::uint8_t colorType) {
  switch (colorType) {
    case kRgb:
      return 3;
    case kGrayAlpha:
      return 2;
    case kRgba:
      return 4;
    default:
      return 1;
  }
}

bool ValidDepth(std::uint8_t colorType, std::uint8_t depth) {
  switch (colorType) {
    case kGray:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGrayAlpha:
    case kRgba:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What the chunk walk found for the decoding.
struct PngChunkList {
  const std::uint8_t* Palette = nullptr;  // PLTE's entries, red, green, blue each
  std::uint32_t PaletteEntries = 0;
  const std::uint8_t* Transparency = nullptr;  // tRNS's data
  std::uint32_t TransparencyLength = 0;
  std::size_t FirstImageData = 0;  // the offset of the first IDAT chunk; the others follow it
};

// Walks the chunks from IHDR to IEND: each inside the entry with a right CRC, only the critical chunks we know, in
// the order the format gives, PLTE and tRNS of the sizes and values the picture allows. False on the first fault.
bool WalkChunks(const std::uint8_t* data, std::size_t size, const PngHeader& header, PngChunkList* list) {
  const bool gray = header.ColorType == kGray || header.ColorType == kGrayAlpha;
  const bool alpha = header.ColorType == kGrayAlpha || header.ColorType == kRgba;
  const std::uint32_t sampleLimit = 1u << header.BitDepth;
  bool idatSeen = false, idatEnded = false, plteSeen = false, trnsSeen = false;
  for (std::size_t at = sizeof kSignature;;) {
    if (size - at < kChunkHeadSize + kChunkCrcSize) return false;
    const std::uint32_t length = LoadBe32U(data + at);
    const std::uint8_t* type = data + at + 4;
    const std::uint32_t name = LoadBe32U(type);
    const std::uint8_t* body = type + 4;
    if (length > kMaxUint31 || length > size - at - kChunkHeadSize - kChunkCrcSize) return false;
    if (crc32(0, type, static_cast<uInt>(length + 4)) != LoadBe32U(body + length)) return false;
    if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3])) return false;
    const bool first = at == sizeof kSignature;
    at += kChunkHeadSize + length + kChunkCrcSize;
    if (first != (name == kIhdr)) return false;  // IHDR first, and only there
    if (name == kIdat) {
      if (idatEnded) return false;  // the IDAT chunks stand together
      if (!idatSeen) list->FirstImageData = at - kChunkHeadSize - length - kChunkCrcSize;
      idatSeen = true;
      continue;
    }
    idatEnded = idatSeen;
    switch (name) {
      case kIhdr:
        break;
      case kPlte:
        if (plteSeen || trnsSeen || idatSeen || gray) return false;
        if (length == 0 || length % kRgbSize != 0 || length / kRgbSize > static_cast<std::uint32_t>(kPaletteEntries))
          return false;
        if (header.ColorType == kPalette && length / kRgbSize > sampleLimit) return false;
        plteSeen = true;
        list->Palette = body;
        list->PaletteEntries = length / kRgbSize;
        break;
      case kTrns:
        if (trnsSeen || idatSeen || alpha) return false;
        if (header.ColorType == kPalette) {
          if (!plteSeen || length == 0 || length > list->PaletteEntries) return false;
        } else {
          // One 2-byte sample for gray, three for RGB, each within the depth.
          if (length != 2u * static_cast<std::uint32_t>(Channels(header.ColorType))) return false;
          for (std::uint32_t k = 0; k < length; k += 2)
            if (LoadBe16(body + k) >= sampleLimit) return false;
        }
        trnsSeen = true;
        list->Transparency = body;
        list->TransparencyLength = length;
        break;
      case kIend:
        return idatSeen && length == 0 && (header.ColorType != kPalette || plteSeen);
      default:
        if ((type[0] & kAncillaryBit) == 0) return false;  // a critical chunk we do not know
        break;
    }
  }
}

// Adam7: the first row and column of each pass and the steps between them.
constexpr std::uint32_t kPassStartRow[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr std::uint32_t kPassStartColumn[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kPassRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
constexpr std::uint32_t kPassColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};

// The pixels a pass takes from a side of the picture: those from start on, step apart.
std::uint64_t PassCount(std::uint32_t side, std::uint32_t start, std::uint32_t step) {
  return side > start ? (std::uint64_t{side} - start + step - 1) / step : 0;
}

std::uint64_t RowBytes(std::uint64_t pixels, const PngHeader& header) {
  return (pixels * static_cast<std::uint64_t>(Channels(header.ColorType)) * header.BitDepth + 7) / 8;
}

// The size of the filtered image: each row (of each pass) with its filter byte before it.
std::uint64_t FilteredSize(const PngHeader& header) {
  const auto width = static_cast<std::uint32_t>(header.Width);
  const auto height = static_cast<std::uint32_t>(header.Height);
  if (header.Interlace == 0) return std::uint64_t{height} * (1 + RowBytes(width, header));
  std::uint64_t size = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const std::uint64_t columns = PassCount(width, kPassStartColumn[pass], kPassColumnStep[pass]);
    const std::uint64_t rows = PassCount(height, kPassStartRow[pass], kPassRowStep[pass]);
    if (columns != 0) size += rows * (1 + RowBytes(columns, header));
  }
  return size;
}

voidpf AllocateForZlib(voidpf opaque, uInt items, uInt size) {
  return static_cast<Platform*>(opaque)->Allocate(std::size_t{items} * size);
}

void ReleaseForZlib(voidpf opaque, voidpf block) { static_cast<Platform*>(opaque)->Release(block); }

enum class StreamCheck { Whole, Faulty, OutOfMemory };

// The IDAT chunks' data inflated as one zlib stream into a scratch buffer: it must end exactly at the end of the
// last IDAT chunk's data, with exactly the filtered image's size, no byte more or less. libpng is not told this
// well enough: it leaves the stream's last bytes unread when they come in a later IDAT chunk, and passes over a
// cut stream whose remaining bytes give no more output.
StreamCheck CheckImageData(Platform& platform, const std::uint8_t* data, const PngChunkList& chunks,
                           const PngHeader& header) {
  const std::uint64_t expected = FilteredSize(header);
  z_stream stream{};
  stream.zalloc = AllocateForZlib;
  stream.zfree = ReleaseForZlib;
  stream.opaque = &platform;
  const int init = inflateInit(&stream);
  if (init != Z_OK) return init == Z_MEM_ERROR ? StreamCheck::OutOfMemory : StreamCheck::Faulty;
  std::uint8_t scratch[16384];
  std::uint64_t produced = 0;
  std::size_t at = chunks.FirstImageData;  // the next IDAT chunk whose data the stream has not had yet
  StreamCheck outcome = StreamCheck::Faulty;
  for (;;) {
    if (stream.avail_in == 0 && LoadBe32U(data + at + 4) == kIdat) {
      const std::uint32_t length = LoadBe32U(data + at);
      stream.next_in = const_cast<Bytef*>(data + at + kChunkHeadSize);
      stream.avail_in = length;
      at += kChunkHeadSize + length + kChunkCrcSize;
      continue;
    }
    stream.next_out = scratch;
    stream.avail_out = sizeof scratch;
    const int status = inflate(&stream, Z_NO_FLUSH);
    produced += sizeof scratch - stream.avail_out;
    if (status == Z_MEM_ERROR) outcome = StreamCheck::OutOfMemory;
    if (produced > expected || (status != Z_OK && status != Z_STREAM_END)) break;
    if (status == Z_STREAM_END) {
      // Nothing may follow the stream's end: neither bytes in its chunk nor an IDAT chunk that holds data.
      bool after = stream.avail_in != 0;
      for (; LoadBe32U(data + at + 4) == kIdat; at += kChunkHeadSize + LoadBe32U(data + at) + kChunkCrcSize)
        after = after || LoadBe32U(data + at) != 0;
      if (!after && produced == expected) outcome = StreamCheck::Whole;
      break;
    }
  }
  inflateEnd(&stream);
  return outcome;
}

// The state of one libpng run, all of it outside the frame that setjmp marks, so that a longjmp out of libpng
// skips nothing to be released: DecodePngPicture releases everything once the run is over.
struct PngRun {
  Platform* Memory = nullptr;
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  std::size_t Position = 0;
  bool OutOfMemory = false;  // an allocation for libpng failed
  bool BadIndex = false;     // a palette index at or beyond the PLTE entries
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  const PngHeader* Header = nullptr;
  const PngChunkList* Chunks = nullptr;
  std::uint8_t Numbers[kPaletteEntries] = {};  // palette images: the colour number of each index
  std::uint32_t Counts[kPaletteEntries] = {};  // palette images: the pixels stored of each index
  std::uint8_t* Row = nullptr;                 // one row as libpng hands it over
  std::uint8_t* Canvas = nullptr;
  std::uint32_t* Pixels = nullptr;  // pictures without palette: 0x00RRGGBB or kNotDrawn, canvas order
};

png_voidp AllocateForLibpng(png_structp png, png_alloc_size_t size) {
  auto* run = static_cast<PngRun*>(png_get_mem_ptr(png));
  void* block = run->Memory->Allocate(size);
  if (block == nullptr) run->OutOfMemory = true;
  return block;
}

void ReleaseForLibpng(png_structp png, png_voidp block) {
  static_cast<PngRun*>(png_get_mem_ptr(png))->Memory->Release(block);
}

// libpng's errors end its run at the setjmp in ReadGuarded; its warnings are dropped, so nothing is printed.
[[noreturn]] void OnLibpngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnLibpngWarning(png_structp, png_const_charp) {}

void ReadFromEntry(png_structp png, png_bytep out, std::size_t length) {
  auto* run = static_cast<PngRun*>(png_get_io_ptr(png));
  if (length > run->Size - run->Position) png_error(png, "read past the entry");
  std::memcpy(out, run->Data + run->Position, length);
  run->Position += length;
}

// Sample k of a row of samples of the depth, as stored (big-endian for 16 bits, high bits first below 8).
inline std::uint32_t SampleAt(const std::uint8_t* row, std::size_t k, int depth) {
  if (depth == 16) return (std::uint32_t{row[2 * k]} << 8) | row[2 * k + 1];
  if (depth == 8) return row[k];
  const std::size_t bit = k * static_cast<std::size_t>(depth);
  return (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1);
}

// A sample brought to 8 bits: 16-bit ones by their high byte, gray of 1, 2 or 4 bits by bit replication.
inline std::uint32_t To8Bits(std::uint32_t sample, int depth) {
  switch (depth) {
    case 16:
      return sample >> 8;
    case 4:
      return sample * 0x11;
    case 2:
      return sample * 0x55;
    case 1:
      return sample * 0xFF;
    default:
      return sample;
  }
}

// Puts the count pixels of one row (image row y, from column x0 in steps of dx) in place.
void StoreRow(PngRun* run, std::uint32_t y, std::uint32_t x0, std::uint32_t dx, std::uint32_t count) {
  const PngHeader& header = *run->Header;
  const int depth = header.BitDepth;
  const std::size_t width = static_cast<std::size_t>(header.Width);
  // Canvas row 1 is the PNG's last row, so the slide stands upright.
  const std::size_t line = (static_cast<std::size_t>(header.Height) - 1 - y) * width + x0;
  const std::uint8_t* row = run->Row;
  if (header.ColorType == kPalette) {
    std::uint8_t* out = run->Canvas + line;
    std::uint32_t largest = 0;
    if (depth == 8 && dx == 1) {
      // A line drawing is mostly index 0, never drawn.
      // The indices are counted as they are stored, for the background rule.
      std::uint32_t* const counts = run->Counts;
      MapIndexRow(
          row, count, run->Numbers, out,
          [&largest, counts](std::uint8_t index) {
            largest = index > largest ? index : largest;
            ++counts[index];
          },
          [counts] { counts[0] += 8; });
    } else {
      for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t index = SampleAt(row, k, depth);
        largest = index > largest ? index : largest;
        ++run->Counts[index & 0xFF];
        out[static_cast<std::size_t>(k) * dx] = run->Numbers[index];
      }
    }
    if (largest >= run->Chunks->PaletteEntries) run->BadIndex = true;
    return;
  }
  const std::uint8_t* trns = run->Chunks->Transparency;
  const int channels = Channels(header.ColorType);
  std::uint32_t* out = run->Pixels + line;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::size_t s = static_cast<std::size_t>(k) * static_cast<std::size_t>(channels);
    std::uint32_t value = 0;
    bool drawn = true;
    if (header.ColorType == kGray || header.ColorType == kGrayAlpha) {
      const std::uint32_t gray = SampleAt(row, s, depth);
      value = To8Bits(gray, depth) * 0x010101u;
      if (header.ColorType == kGrayAlpha)
        drawn = To8Bits(SampleAt(row, s + 1, depth), depth) >= kLeastDrawnAlpha;
      else if (trns != nullptr)
        drawn = gray != LoadBe16(trns);  // the whole sample, all 16 bits of a 16-bit one
    } else {
      const std::uint32_t red = SampleAt(row, s, depth);
      const std::uint32_t green = SampleAt(row, s + 1, depth);
      const std::uint32_t blue = SampleAt(row, s + 2, depth);
      value = (To8Bits(red, depth) << 16) | (To8Bits(green, depth) << 8) | To8Bits(blue, depth);
      if (header.ColorType == kRgba)
        drawn = To8Bits(SampleAt(row, s + 3, depth), depth) >= kLeastDrawnAlpha;
      else if (trns != nullptr)
        drawn = red != LoadBe16(trns) || green != LoadBe16(trns + 2) || blue != LoadBe16(trns + 4);
    }
    out[static_cast<std::size_t>(k) * dx] = drawn ? value : kNotDrawn;
  }
}

// Tells libpng every rule it can check itself, then reads every row through it and the chunks after the image
// up to IEND. libpng's errors, a failed allocation among them, longjmp out of here.
void ReadRows(PngRun* run) {
  png_structp png = run->Png;
  png_set_read_fn(png, run, ReadFromEntry);
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_benign_errors(png, 0);
  png_set_check_for_invalid_index(png, 1);
  // Every ancillary chunk libpng knows but tRNS is skipped unread, as are unknown ones.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // The caller's pixel limit is the only size limit.
  png_set_user_limits(png, kMaxUint31, kMaxUint31);
  png_set_chunk_malloc_max(png, kLargestChunk);
  // CheckImageData has checked the stream's Adler-32 already.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_read_info(png, run->Info);
  const std::uint32_t width = static_cast<std::uint32_t>(run->Header->Width);
  const std::uint32_t height = static_cast<std::uint32_t>(run->Header->Height);
  if (run->Header->Interlace == 0) {
    for (std::uint32_t y = 0; y < height; ++y) {
      png_read_row(png, run->Row, nullptr);
      StoreRow(run, y, 0, 1, width);
    }
  } else {
    // Without libpng's interlace handling each pass comes as a small picture of its own; libpng passes over the
    // passes that hold no pixel, as we do.
    for (int pass = 0; pass < 7; ++pass) {
      if (kPassStartColumn[pass] >= width || kPassStartRow[pass] >= height) continue;
      const auto count = static_cast<std::uint32_t>(PassCount(width, kPassStartColumn[pass], kPassColumnStep[pass]));
      for (std::uint32_t y = kPassStartRow[pass]; y < height; y += kPassRowStep[pass]) {
        png_read_row(png, run->Row, nullptr);
        StoreRow(run, y, kPassStartColumn[pass], kPassColumnStep[pass], count);
      }
    }
  }
  png_read_end(png, nullptr);
}

// The one frame that setjmp marks; it holds no object and allocates nothing.
bool ReadGuarded(PngRun* run) {
  if (setjmp(png_jmpbuf(run->Png))) return false;
  ReadRows(run);
  return true;
}

// Creates libpng's reader and reads the whole entry with it.
bool RunLibpng(PngRun* run) {
  run->Png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, run, OnLibpngError, OnLibpngWarning, run,
                                      AllocateForLibpng, ReleaseForLibpng);
  if (run->Png == nullptr) return false;
  run->Info = png_create_info_struct(run->Png);
  if (run->Info == nullptr) return false;
  return ReadGuarded(run);
}

// The canvas of palette indices to colour numbers by the background rule: the colour most pixels hold is not drawn,
// nor an entry that tRNS makes mostly transparent (which is not counted either).
void MapPaletteIndices(const PngChunkList& chunks, const std::uint32_t* counts, std::uint8_t* canvas,
                       std::size_t pixels) {
  std::uint32_t rgb[kPaletteEntries];
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kPaletteEntries); ++i) {
    const bool clear = i < chunks.TransparencyLength && chunks.Transparency[i] < kLeastDrawnAlpha;
    rgb[i] = kNotDrawn;
    if (i >= chunks.PaletteEntries || clear) continue;
    const std::uint8_t* entry = chunks.Palette + i * kRgbSize;
    rgb[i] = std::uint32_t{entry[0]} << 16 | std::uint32_t{entry[1]} << 8 | entry[2];
  }
  std::uint8_t numbers[kPaletteEntries];
  PaletteNumbersByBackground(rgb, counts, kPaletteEntries, numbers);
  MapIndexRow(canvas, static_cast<std::int64_t>(pixels), numbers, canvas);
}

// Whether the header's fields are those that the bytes' IHDR holds: the canvas is made to the header's sides, and
// libpng fills it by the bytes' own.
bool HeaderOfBytes(const std::uint8_t* data, std::size_t size, const PngHeader& header) {
  if (size < kHeaderSize) return false;
  const std::uint8_t* fields = data + sizeof kSignature + kChunkHeadSize;
  return LoadBe32U(fields) == static_cast<std::uint32_t>(header.Width) &&
         LoadBe32U(fields + 4) == static_cast<std::uint32_t>(header.Height) && fields[8] == header.BitDepth &&
         fields[9] == header.ColorType && fields[12] == header.Interlace;
}

}  // namespace

bool StartsAsPng(const std::uint8_t* data, std::size_t size) {
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool ReadPngHeader(const std::uint8_t* data, std::size_t size, PngHeader* header) {
  if (size < kHeaderSize || std::memcmp(data, kSignature, sizeof kSignature) != 0) return false;
  const std::uint8_t* chunk = data + sizeof kSignature;
  if (LoadBe32U(chunk) != kIhdrLength || LoadBe32U(chunk + 4) != kIhdr) return false;
  const std::uint8_t* fields = chunk + kChunkHeadSize;
  if (crc32(0, chunk + 4, 4 + kIhdrLength) != LoadBe32U(fields + kIhdrLength)) return false;
  const std::uint32_t width = LoadBe32U(fields);
  const std::uint32_t height = LoadBe32U(fields + 4);
  const std::uint8_t depth = fields[8];
  const std::uint8_t colorType = fields[9];
  const std::uint8_t compression = fields[10];  // 0: deflate, the only method
  const std::uint8_t filter = fields[11];       // 0: the five adaptive filters, the only method
  const std::uint8_t interlace = fields[12];    // 0: none, 1: Adam7
  if (width < 1 || width > kMaxUint31 || height < 1 || height > kMaxUint31) return false;
  if (!ValidDepth(colorType, depth) || compression != 0 || filter != 0 || interlace > 1) return false;
  header->Width = static_cast<std::int32_t>(width);
  header->Height = static_cast<std::int32_t>(height);
  header->BitDepth = depth;
  header->ColorType = colorType;
  header->Interlace = interlace;
  return true;
}

Error DecodePngPicture(Platform& platform, const std::uint8_t* data, std::size_t size, const PngHeader& header,
                       std::uint8_t* canvas, Location where, PreviewOutcome* outcome) {
  *outcome = PreviewOutcome::Blank;
  const Error exhausted = CheckedOperation(kErrorOutOfMemory, where);
  PngChunkList chunks;
  if (!HeaderOfBytes(data, size, header) || !WalkChunks(data, size, header, &chunks)) return kOk;

  PngRun run;
  run.Memory = &platform;
  run.Data = data;
  run.Size = size;
  run.Header = &header;
  run.Chunks = &chunks;
  run.Canvas = canvas;
  const std::size_t pixels = static_cast<std::size_t>(header.Width) * static_cast<std::size_t>(header.Height);
  // A palette picture is decoded as its indices, counted and mapped afterwards by the background rule.
  if (header.ColorType == kPalette) {
    for (int i = 0; i < kPaletteEntries; ++i) run.Numbers[i] = static_cast<std::uint8_t>(i);
  }
  const auto rowBytes = static_cast<std::size_t>(RowBytes(static_cast<std::uint32_t>(header.Width), header));
  switch (CheckImageData(platform, data, chunks, header)) {
    case StreamCheck::Whole:
      break;
    case StreamCheck::Faulty:
      return kOk;
    case StreamCheck::OutOfMemory:
      return exhausted;
  }
  run.Row = static_cast<std::uint8_t*>(platform.Allocate(rowBytes));
  bool outOfMemory = run.Row == nullptr;
  if (!outOfMemory && header.ColorType != kPalette) {
    run.Pixels = static_cast<std::uint32_t*>(platform.Allocate(pixels * sizeof(std::uint32_t)));
    outOfMemory = run.Pixels == nullptr;
  }
  const bool read = !outOfMemory && RunLibpng(&run);
  if (run.Png != nullptr) png_destroy_read_struct(&run.Png, &run.Info, nullptr);
  outOfMemory = outOfMemory || run.OutOfMemory;
  Error failure = outOfMemory ? exhausted : kOk;
  if (!failure && read && !run.BadIndex) {
    if (run.Pixels != nullptr) failure = MapTrueColors(platform, run.Pixels, pixels, canvas, where);
    if (header.ColorType == kPalette) MapPaletteIndices(chunks, run.Counts, canvas, pixels);
    if (!failure) *outcome = PreviewOutcome::Converted;
  }
  platform.Release(run.Pixels);
  platform.Release(run.Row);
  return failure;
}

}  // namespace dwg2sld
