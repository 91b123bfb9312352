// PNG previews: our own walk over the chunk list, then the image data inflated once as it is taken row by row,
// each filter undone by our own code, straight onto the canvas or into one RGB value per pixel (pass by pass when
// interlaced). zlib inflates; the design note beside this file says why this way.
#include "preview/png_picture.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/byte_order.h"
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
// the order the format gives, PLTE and tRNS of the sizes and values the picture allows. The first fault.
PngFault WalkChunks(const std::uint8_t* data, std::size_t size, const PngHeader& header, PngChunkList* list) {
  const bool gray = header.ColorType == kGray || header.ColorType == kGrayAlpha;
  const bool alpha = header.ColorType == kGrayAlpha || header.ColorType == kRgba;
  const std::uint32_t sampleLimit = 1u << header.BitDepth;
  bool idatSeen = false, idatEnded = false, plteSeen = false, trnsSeen = false;
  for (std::size_t at = sizeof kSignature;;) {
    if (size - at < kChunkHeadSize + kChunkCrcSize) return PngFault::ChunkPastEntry;
    const std::uint32_t length = LoadBe32U(data + at);
    const std::uint8_t* type = data + at + 4;
    const std::uint32_t name = LoadBe32U(type);
    const std::uint8_t* body = type + 4;
    if (length > kMaxUint31 || length > size - at - kChunkHeadSize - kChunkCrcSize) return PngFault::ChunkPastEntry;
    if (libdeflate_crc32(0, type, std::size_t{length} + 4) != LoadBe32U(body + length)) return PngFault::ChunkCrc;
    if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3]))
      return PngFault::ChunkName;
    const bool first = at == sizeof kSignature;
    at += kChunkHeadSize + length + kChunkCrcSize;
    if (first != (name == kIhdr)) return PngFault::IhdrPlace;  // IHDR first, and only there
    if (name == kIdat) {
      if (idatEnded) return PngFault::IdatApart;  // the IDAT chunks stand together
      if (!idatSeen) list->FirstImageData = at - kChunkHeadSize - length - kChunkCrcSize;
      idatSeen = true;
      continue;
    }
    idatEnded = idatSeen;
    switch (name) {
      case kIhdr:
        break;
      case kPlte:
        if (plteSeen || trnsSeen || idatSeen || gray) return PngFault::PltePlace;
        if (length == 0 || length % kRgbSize != 0 || length / kRgbSize > static_cast<std::uint32_t>(kPaletteEntries))
          return PngFault::PlteSize;
        if (header.ColorType == kPalette && length / kRgbSize > sampleLimit) return PngFault::PlteSize;
        plteSeen = true;
        list->Palette = body;
        list->PaletteEntries = length / kRgbSize;
        break;
      case kTrns:
        if (trnsSeen || idatSeen || alpha) return PngFault::TrnsPlace;
        if (header.ColorType == kPalette) {
          if (!plteSeen) return PngFault::TrnsPlace;
          if (length == 0 || length > list->PaletteEntries) return PngFault::TrnsSize;
        } else {
          // One 2-byte sample for gray, three for RGB, each within the depth.
          if (length != 2u * static_cast<std::uint32_t>(Channels(header.ColorType))) return PngFault::TrnsSize;
          for (std::uint32_t k = 0; k < length; k += 2)
            if (LoadBe16(body + k) >= sampleLimit) return PngFault::TrnsSize;
        }
        trnsSeen = true;
        list->Transparency = body;
        list->TransparencyLength = length;
        break;
      case kIend:
        if (!idatSeen || (header.ColorType == kPalette && !plteSeen)) return PngFault::IendEarly;
        return length == 0 ? PngFault::None : PngFault::IendLength;
      default:
        if ((type[0] & kAncillaryBit) == 0) return PngFault::UnknownCritical;  // a critical chunk we do not know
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

enum class StreamState { Going, Whole, Faulty, OutOfMemory };

constexpr std::size_t kInflateStep = 4096;  // room for the inflated bytes of one inflate call beyond two rows

// The image data's one inflate: the IDAT chunks' data as one zlib stream, inflated a step at a time into a window
// from which the filtered rows are taken in turn. The stream must end exactly at the end of the last IDAT chunk's
// data, with exactly the filtered image's size, no byte more or less.
struct ImageStream {
  z_stream Stream{};
  const std::uint8_t* Data = nullptr;
  std::size_t NextChunk = 0;  // the next IDAT chunk whose data the stream has not had yet
  // The data of the last IDAT chunks that held any, the latest last: the stream's last four bytes, its Adler-32,
  // lie in them.
  const std::uint8_t* Fed[4] = {};
  std::uint32_t FedLength[4] = {};
  std::uint64_t Expected = 0;
  std::uint64_t Produced = 0;
  std::uint32_t Adler = 1;  // the Adler-32 of the bytes inflated so far
  StreamState State = StreamState::Going;
  std::uint8_t* Window = nullptr;  // [Start, End) inflated and not yet taken; the row taken last just before Start
  std::size_t Capacity = 0;
  std::size_t Start = 0;
  std::size_t End = 0;
};

// Starts the inflate of the image data: true when it started (inflateEnd is owed), else false with State saying why.
bool StartStream(Platform& platform, const std::uint8_t* data, const PngChunkList& chunks, std::uint64_t expected,
                 ImageStream* image) {
  image->Stream.zalloc = AllocateForZlib;
  image->Stream.zfree = ReleaseForZlib;
  image->Stream.opaque = &platform;
  image->Data = data;
  image->NextChunk = chunks.FirstImageData;
  image->Expected = expected;
  const int init = inflateInit(&image->Stream);
  if (init != Z_OK) {
    image->State = init == Z_MEM_ERROR ? StreamState::OutOfMemory : StreamState::Faulty;
    return false;
  }
  // zlib's own Adler-32 takes ten times the instructions of libdeflate's; zlib still reads the four bytes.
  inflateValidate(&image->Stream, 0);
  return true;
}

bool NextIsImageData(const ImageStream& image) { return LoadBe32U(image.Data + image.NextChunk + 4) == kIdat; }

// The stream's stored Adler-32: the four bytes before the first byte zlib left unread, across chunks if need be.
std::uint32_t StoredAdler(const ImageStream& image) {
  std::uint32_t value = 0;
  int bytes = 0;
  std::size_t left = static_cast<std::size_t>(image.Stream.next_in - image.Fed[3]);  // read of the latest chunk
  for (int chunk = 3; chunk >= 0 && bytes < 4; --chunk) {
    if (chunk < 3) left = image.FedLength[chunk];
    for (; left > 0 && bytes < 4; ++bytes) value |= std::uint32_t{image.Fed[chunk][--left]} << (8 * bytes);
  }
  return value;
}

// Inflates into out until some bytes come (true) or the stream ends or fails (false; State says which). What came
// ends at Stream.next_out, even when nothing did.
bool Inflate(ImageStream* image, std::uint8_t* out, std::size_t room) {
  z_stream& stream = image->Stream;
  stream.next_out = out;
  if (image->State != StreamState::Going) return false;
  for (;;) {
    if (stream.avail_in == 0 && NextIsImageData(*image)) {
      const std::uint32_t length = LoadBe32U(image->Data + image->NextChunk);
      stream.next_in = const_cast<Bytef*>(image->Data + image->NextChunk + kChunkHeadSize);
      stream.avail_in = length;
      image->NextChunk += kChunkHeadSize + length + kChunkCrcSize;
      if (length != 0) {
        std::memmove(image->Fed, image->Fed + 1, 3 * sizeof image->Fed[0]);
        std::memmove(image->FedLength, image->FedLength + 1, 3 * sizeof image->FedLength[0]);
        image->Fed[3] = stream.next_in;
        image->FedLength[3] = length;
      }
      continue;
    }
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t got = room - stream.avail_out;
    image->Produced += got;
    image->Adler = libdeflate_adler32(image->Adler, out, got);
    if (status == Z_MEM_ERROR) {
      image->State = StreamState::OutOfMemory;
      return false;
    }
    if (image->Produced > image->Expected || (status != Z_OK && status != Z_STREAM_END)) {
      image->State = StreamState::Faulty;
      return false;
    }
    if (status == Z_STREAM_END) {
      // Nothing may follow the stream's end: neither bytes in its chunk nor an IDAT chunk that holds data.
      bool after = stream.avail_in != 0;
      for (; NextIsImageData(*image);
           image->NextChunk += kChunkHeadSize + LoadBe32U(image->Data + image->NextChunk) + kChunkCrcSize)
        after = after || LoadBe32U(image->Data + image->NextChunk) != 0;
      const bool whole = !after && image->Produced == image->Expected && StoredAdler(*image) == image->Adler;
      image->State = whole ? StreamState::Whole : StreamState::Faulty;
      return got != 0 && whole;
    }
    if (got != 0) return true;
  }
}

// The next size inflated bytes, with the keep bytes taken just before them (the row above) still right before
// them in the window; null when the stream ends or fails first.
std::uint8_t* TakeBytes(ImageStream* image, std::size_t size, std::size_t keep) {
  if (image->End - image->Start < size) {
    const std::size_t from = image->Start - keep;
    std::memmove(image->Window, image->Window + from, image->End - from);
    image->Start = keep;
    image->End -= from;
    while (image->End - image->Start < size) {
      std::uint8_t* out = image->Window + image->End;
      const bool more = Inflate(image, out, image->Capacity - image->End);
      image->End += static_cast<std::size_t>(image->Stream.next_out - out);
      if (!more && image->End - image->Start < size) return nullptr;
    }
  }
  std::uint8_t* bytes = image->Window + image->Start;
  image->Start += size;
  return bytes;
}

// Inflates the rest of the stream, which must bring no byte more: State becomes Whole, Faulty or OutOfMemory.
void FinishStream(ImageStream* image, std::uint8_t* scratch, std::size_t room) {
  while (image->State == StreamState::Going) Inflate(image, scratch, room);
}

// The filter types of a filtered row's first byte.
constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterSub = 1;
constexpr std::uint8_t kFilterUp = 2;
constexpr std::uint8_t kFilterAverage = 3;
constexpr std::uint8_t kFilterPaeth = 4;

// The Paeth predictor of a byte from its left (a), upper (b) and upper left (c) neighbours: the nearest of the
// three to a + b - c, on a tie a before b before c. Said without the three distances, with t = 3c - (a + b): the
// higher of a and b when t is at most the lower, else the lower when t is at least the higher, else c. (The same
// choice for all 2^24 neighbours, in a third of the instructions.)
inline int PaethPredictor(int a, int b, int c) {
  const int threshold = 3 * c - (a + b);
  const int lower = std::min(a, b), higher = std::max(a, b);
  const int either = higher <= threshold ? lower : c;
  return threshold <= lower ? higher : either;
}

// Undoes the filter of a row of size bytes, bpp bytes a pixel (at least 1), in place; prior is the row above
// unfiltered, null for the first row of an image or a pass (whose row above counts as all 0). False for a filter
// type the format does not have. Pictures of one byte a pixel (palettes, gray) have loops of their own that carry
// the byte to the left in a register: each byte depends on the one just undone.
bool Unfilter(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior, std::size_t size, std::size_t bpp) {
  if (type > kFilterPaeth) return false;
  if (prior == nullptr) {
    // With a row of 0 above, Up changes nothing, and Paeth's predictor is the byte to the left, as Sub's.
    if (type == kFilterUp || type == kFilterNone) return true;
    if (type == kFilterPaeth) type = kFilterSub;
  }
  switch (type) {
    case kFilterSub:
      if (bpp == 1) {
        std::uint8_t left = 0;
#pragma GCC unroll 4
        for (std::size_t k = 0; k < size; ++k) row[k] = left = static_cast<std::uint8_t>(row[k] + left);
      } else {
        for (std::size_t k = bpp; k < size; ++k) row[k] = static_cast<std::uint8_t>(row[k] + row[k - bpp]);
      }
      return true;
    case kFilterUp:
      for (std::size_t k = 0; k < size; ++k) row[k] = static_cast<std::uint8_t>(row[k] + prior[k]);
      return true;
    case kFilterAverage:
      if (bpp == 1) {
        std::uint32_t left = 0;
        for (std::size_t k = 0; k < size; ++k) {
          const std::uint32_t above = prior == nullptr ? 0 : prior[k];
          row[k] = static_cast<std::uint8_t>(left = (row[k] + ((left + above) >> 1)) & 0xFF);
        }
        return true;
      }
      for (std::size_t k = 0; k < bpp && k < size; ++k)
        row[k] = static_cast<std::uint8_t>(row[k] + (prior == nullptr ? 0 : prior[k] >> 1));
      for (std::size_t k = bpp; k < size; ++k)
        row[k] = static_cast<std::uint8_t>(row[k] + ((row[k - bpp] + (prior == nullptr ? 0 : prior[k])) >> 1));
      return true;
    case kFilterPaeth:
      if (bpp == 1) {
        int left = 0, upperLeft = 0;
        for (std::size_t k = 0; k < size; ++k) {
          const int above = prior[k];
          left = static_cast<std::uint8_t>(row[k] + PaethPredictor(left, above, upperLeft));
          row[k] = static_cast<std::uint8_t>(left);
          upperLeft = above;
        }
        return true;
      }
      for (std::size_t k = 0; k < bpp && k < size; ++k) row[k] = static_cast<std::uint8_t>(row[k] + prior[k]);
      for (std::size_t k = bpp; k < size; ++k)
        row[k] = static_cast<std::uint8_t>(row[k] + PaethPredictor(row[k - bpp], prior[k], prior[k - bpp]));
      return true;
    default:
      return true;
  }
}

// The state of one decoding: where the rows go and what they showed.
struct PngRun {
  bool BadIndex = false;  // a palette index at or beyond the PLTE entries
  const PngHeader* Header = nullptr;
  const PngChunkList* Chunks = nullptr;
  std::uint8_t Numbers[kPaletteEntries] = {};  // palette images: the colour number of each index
  std::uint32_t Counts[kPaletteEntries] = {};  // palette images: the pixels stored of each index
  std::uint8_t* Canvas = nullptr;
  std::uint32_t* Pixels = nullptr;  // pictures without palette: 0x00RRGGBB or kNotDrawn, canvas order
};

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

// Puts the count pixels of one unfiltered row (image row y, from column x0 in steps of dx) in place.
void StoreRow(PngRun* run, const std::uint8_t* row, std::uint32_t y, std::uint32_t x0, std::uint32_t dx,
              std::uint32_t count) {
  const PngHeader& header = *run->Header;
  const int depth = header.BitDepth;
  const std::size_t width = static_cast<std::size_t>(header.Width);
  // Canvas row 1 is the PNG's last row, so the slide stands upright.
  const std::size_t line = (static_cast<std::size_t>(header.Height) - 1 - y) * width + x0;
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

// Takes every filtered row from the stream, (pass by pass when interlaced), undoes its filter and puts its pixels
// in place; then the stream must end. Stream when a row cannot be had or the stream does not end there, FilterType
// when a row's filter type is not the format's.
PngFault ReadRows(PngRun* run, ImageStream* image) {
  const PngHeader& header = *run->Header;
  const auto width = static_cast<std::uint32_t>(header.Width);
  const auto height = static_cast<std::uint32_t>(header.Height);
  const std::size_t bpp =
      std::max<std::size_t>(1, static_cast<std::size_t>(Channels(header.ColorType)) * header.BitDepth / 8);
  const bool interlaced = header.Interlace != 0;
  for (int pass = interlaced ? 0 : 6; pass < 7; ++pass) {
    const std::uint32_t x0 = interlaced ? kPassStartColumn[pass] : 0;
    const std::uint32_t y0 = interlaced ? kPassStartRow[pass] : 0;
    const std::uint32_t dx = interlaced ? kPassColumnStep[pass] : 1;
    const std::uint32_t dy = interlaced ? kPassRowStep[pass] : 1;
    // A pass that holds no pixel has no rows in the stream.
    if (x0 >= width || y0 >= height) continue;
    const auto count = static_cast<std::uint32_t>(PassCount(width, x0, dx));
    const auto size = static_cast<std::size_t>(RowBytes(count, header));
    for (std::uint32_t y = y0; y < height; y += dy) {
      // The row above, unfiltered, lies just before this one's filter type.
      const bool first = y == y0;
      std::uint8_t* filtered = TakeBytes(image, 1 + size, first ? 0 : 1 + size);
      if (filtered == nullptr) return PngFault::Stream;
      if (!Unfilter(filtered[0], filtered + 1, first ? nullptr : filtered - size, size, bpp))
        return PngFault::FilterType;
      StoreRow(run, filtered + 1, y, x0, dx, count);
    }
  }
  FinishStream(image, image->Window, image->Capacity);
  return image->State == StreamState::Whole ? PngFault::None : PngFault::Stream;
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

PngFault CheckPngHeader(const std::uint8_t* data, std::size_t size, PngHeader* header) {
  if (size < kHeaderSize || std::memcmp(data, kSignature, sizeof kSignature) != 0) return PngFault::NoSignature;
  const std::uint8_t* chunk = data + sizeof kSignature;
  if (LoadBe32U(chunk) != kIhdrLength || LoadBe32U(chunk + 4) != kIhdr) return PngFault::NotIhdr;
  const std::uint8_t* fields = chunk + kChunkHeadSize;
  if (libdeflate_crc32(0, chunk + 4, 4 + kIhdrLength) != LoadBe32U(fields + kIhdrLength)) return PngFault::HeaderCrc;
  const std::uint32_t width = LoadBe32U(fields);
  const std::uint32_t height = LoadBe32U(fields + 4);
  const std::uint8_t depth = fields[8];
  const std::uint8_t colorType = fields[9];
  const std::uint8_t compression = fields[10];  // 0: deflate, the only method
  const std::uint8_t filter = fields[11];       // 0: the five adaptive filters, the only method
  const std::uint8_t interlace = fields[12];    // 0: none, 1: Adam7
  if (width < 1 || width > kMaxUint31 || height < 1 || height > kMaxUint31) return PngFault::Sides;
  if (!ValidDepth(colorType, depth)) return PngFault::Depth;
  if (compression != 0) return PngFault::Compression;
  if (filter != 0) return PngFault::FilterMethod;
  if (interlace > 1) return PngFault::Interlace;
  header->Width = static_cast<std::int32_t>(width);
  header->Height = static_cast<std::int32_t>(height);
  header->BitDepth = depth;
  header->ColorType = colorType;
  header->Interlace = interlace;
  return PngFault::None;
}

Error DecodePngPicture(Platform& platform, const std::uint8_t* data, std::size_t size, const PngHeader& header,
                       std::uint8_t* canvas, Location where, PreviewOutcome* outcome, PngFault* fault) {
  *outcome = PreviewOutcome::Blank;
  PngFault found = PngFault::None;
  if (fault == nullptr) fault = &found;
  *fault = PngFault::None;
  const Error exhausted = CheckedOperation(kErrorOutOfMemory, where);
  PngChunkList chunks;
  if (!HeaderOfBytes(data, size, header)) {
    *fault = PngFault::HeaderMismatch;
    return kOk;
  }
  if ((*fault = WalkChunks(data, size, header, &chunks)) != PngFault::None) return kOk;

  PngRun run;
  run.Header = &header;
  run.Chunks = &chunks;
  run.Canvas = canvas;
  const std::size_t pixels = static_cast<std::size_t>(header.Width) * static_cast<std::size_t>(header.Height);
  // A palette picture is decoded as its indices, counted and mapped afterwards by the background rule.
  if (header.ColorType == kPalette) {
    for (int i = 0; i < kPaletteEntries; ++i) run.Numbers[i] = static_cast<std::uint8_t>(i);
  }
  ImageStream image;
  bool read = false;
  *fault = PngFault::Stream;
  if (StartStream(platform, data, chunks, FilteredSize(header), &image)) {
    // The window holds the row taken last, the row being taken and one inflate step.
    const auto rowBytes = static_cast<std::size_t>(RowBytes(static_cast<std::uint32_t>(header.Width), header));
    image.Capacity = 2 * (1 + rowBytes) + kInflateStep;
    image.Window = static_cast<std::uint8_t*>(platform.Allocate(image.Capacity));
    if (image.Window != nullptr && header.ColorType != kPalette)
      run.Pixels = static_cast<std::uint32_t*>(platform.Allocate(pixels * sizeof(std::uint32_t)));
    if (image.Window != nullptr && (header.ColorType == kPalette || run.Pixels != nullptr)) {
      *fault = ReadRows(&run, &image);
      read = *fault == PngFault::None;
    } else {
      // Without room for the picture, the stream is still judged whole or faulty: a faulty one is no conversion
      // whatever the memory.
      std::uint8_t scratch[16384];
      FinishStream(&image, scratch, sizeof scratch);
      if (image.State == StreamState::Whole) image.State = StreamState::OutOfMemory;
    }
    inflateEnd(&image.Stream);
  }
  Error failure = image.State == StreamState::OutOfMemory ? exhausted : kOk;
  if (failure) *fault = PngFault::None;  // no rule broken: the memory ran out
  if (read && run.BadIndex) *fault = PngFault::IndexBeyondPalette;
  if (!failure && read && !run.BadIndex) {
    if (run.Pixels != nullptr) failure = MapTrueColors(platform, run.Pixels, pixels, canvas, where);
    if (header.ColorType == kPalette) MapPaletteIndices(chunks, run.Counts, canvas, pixels);
    if (!failure) *outcome = PreviewOutcome::Converted;
  }
  platform.Release(run.Pixels);
  platform.Release(image.Window);
  return failure;
}

}  // namespace dwg2sld
