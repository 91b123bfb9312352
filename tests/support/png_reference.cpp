// Reads PNG pictures with netpbm's pngtopnm, for checks that do not rest on the decoder under test.
#include "tests/support/png_reference.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace dwg2sld::fixtures {
namespace {

std::nullopt_t Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return std::nullopt;
}

std::uint32_t Big32(const Bytes& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

// The output of the command on the PNG, or nothing when it failed.
std::optional<Bytes> RunOnPng(const Bytes& png, const std::string& options) {
  static int serial = 0;
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) /
      ("png_reference_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".png");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  const std::string command = "pngtopnm " + options + " '" + path.string() + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  Bytes out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.insert(out.end(), buffer, buffer + n);
  const int status = pclose(pipe);
  std::filesystem::remove(path);
  if (status != 0) return std::nullopt;
  return out;
}

// A netpbm picture (P4, P5 or P6) as samples of three channels (one for gray), with its maxval.
struct Netpbm {
  int Width = 0, Height = 0, Channels = 0, Maxval = 0;
  std::vector<int> Samples;
};

std::optional<Netpbm> ParseNetpbm(const Bytes& bytes) {
  std::size_t at = 0;
  auto number = [&]() -> int {
    while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
      if (bytes[at] == '#')
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      else
        ++at;
    }
    int value = 0;
    while (at < bytes.size() && std::isdigit(bytes[at])) value = value * 10 + (bytes[at++] - '0');
    return value;
  };
  if (bytes.size() < 2 || bytes[0] != 'P') return std::nullopt;
  const char kind = static_cast<char>(bytes[1]);
  at = 2;
  Netpbm picture;
  picture.Width = number();
  picture.Height = number();
  picture.Maxval = kind == '4' ? 1 : number();
  picture.Channels = kind == '6' ? 3 : 1;
  ++at;  // the one white space before the raster
  const std::size_t count = static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height);
  if (kind == '4') {
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.Width) + 7) / 8;
    for (int y = 0; y < picture.Height; ++y)
      for (int x = 0; x < picture.Width; ++x) {
        const std::size_t byte = at + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8);
        if (byte >= bytes.size()) return std::nullopt;
        picture.Samples.push_back((bytes[byte] >> (7 - x % 8)) & 1 ? 0 : 1);  // a set bit is black
      }
    return picture;
  }
  if (kind != '5' && kind != '6') return std::nullopt;
  const std::size_t size = picture.Maxval > 255 ? 2 : 1;
  if (bytes.size() - at < count * static_cast<std::size_t>(picture.Channels) * size) return std::nullopt;
  for (std::size_t i = 0; i < count * static_cast<std::size_t>(picture.Channels); ++i, at += size)
    picture.Samples.push_back(size == 2 ? (bytes[at] << 8) | bytes[at + 1] : bytes[at]);
  return picture;
}

// A sample brought to 8 bits: a 16-bit one by its high byte, a smaller maxval scaled (bit replication for the
// maxvals 1, 3 and 15 of 1, 2 and 4-bit gray).
std::uint8_t To8Bits(int sample, int maxval) {
  return static_cast<std::uint8_t>(maxval == 65535 ? sample >> 8 : sample * 255 / maxval);
}

// The PNG with each PLTE entry i made the colour (i, 0, 0), so that pngtopnm's red is the palette index.
Bytes WithIndexPalette(Bytes png) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = Big32(png, at);
    if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "PLTE") {
      for (std::uint32_t i = 0; i < length / 3; ++i) {
        png[at + 8 + 3 * i] = static_cast<std::uint8_t>(i);
        png[at + 9 + 3 * i] = 0;
        png[at + 10 + 3 * i] = 0;
      }
      const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + at + 4, length + 4));
      for (int k = 0; k < 4; ++k)
        png[at + 8 + length + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
      break;
    }
    at += 12 + length;
  }
  return png;
}

}  // namespace

bool HavePngtopnm() { return std::system("command -v pngtopnm >/dev/null 2>&1") == 0; }

std::optional<NetpbmPixels> PngPixelsByNetpbm(const Bytes& png, std::string* why) {
  const std::optional<Bytes> colors = RunOnPng(png, "");
  const std::optional<Bytes> alpha = RunOnPng(png, "-alpha");
  if (!colors || !alpha) return Fail(why, "pngtopnm refused the picture");
  const std::optional<Netpbm> c = ParseNetpbm(*colors);
  const std::optional<Netpbm> a = ParseNetpbm(*alpha);
  if (!c || !a || c->Width != a->Width || c->Height != a->Height || a->Channels != 1)
    return Fail(why, "unexpected pngtopnm output");
  NetpbmPixels pixels;
  pixels.Width = c->Width;
  pixels.Height = c->Height;
  const std::size_t count = static_cast<std::size_t>(c->Width) * static_cast<std::size_t>(c->Height);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t s = i * static_cast<std::size_t>(c->Channels);
    const int last = c->Channels - 1;
    pixels.Colors.push_back(Rgb{To8Bits(c->Samples[s], c->Maxval),
                                To8Bits(c->Samples[s + (last > 0 ? 1 : 0)], c->Maxval),
                                To8Bits(c->Samples[s + static_cast<std::size_t>(last)], c->Maxval)});
    pixels.Alpha.push_back(To8Bits(a->Samples[i], a->Maxval));
    for (int k = 0; k < 3; ++k)
      pixels.Samples.push_back(c->Samples[s + static_cast<std::size_t>(k < c->Channels ? k : 0)]);
  }
  return pixels;
}

std::optional<Picture> PngPictureByNetpbm(const Bytes& png, std::string* why) {
  if (png.size() < 33) return Fail(why, "no PNG header");
  const std::int64_t width = Big32(png, 16);
  const std::int64_t height = Big32(png, 20);
  const bool palette = png[25] == 3;
  Bytes palettes, transparency;  // PLTE's and tRNS's data as the PNG holds them
  for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + Big32(png, at)) {
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const Bytes data(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                     png.begin() + static_cast<std::ptrdiff_t>(at + 8 + Big32(png, at)));
    if (type == "PLTE") palettes = data;
    if (type == "tRNS") transparency = data;
    if (type == "IEND") break;
  }
  const std::optional<NetpbmPixels> pixels = PngPixelsByNetpbm(palette ? WithIndexPalette(png) : png, why);
  if (!pixels) return std::nullopt;
  // The tRNS of a 16-bit gray or RGB picture, one sample or three, matched in all 16 bits.
  std::vector<int> clear;
  if (png[24] == 16 && (png[25] == 0 || png[25] == 2))
    for (std::size_t k = 0; k + 1 < transparency.size(); k += 2)
      clear.push_back((transparency[k] << 8) | transparency[k + 1]);
  if (clear.size() == 1) clear = {clear[0], clear[0], clear[0]};
  auto drawn = [&](std::size_t i) {
    const auto samples = pixels->Samples.begin() + static_cast<std::ptrdiff_t>(3 * i);
    return pixels->Alpha[i] >= 128 && !(clear.size() == 3 && std::equal(clear.begin(), clear.end(), samples));
  };
  if (pixels->Width != width || pixels->Height != height) return Fail(why, "pngtopnm gave another size");

  Picture picture;
  if (!FramePicture(width, height, &picture)) return Fail(why, "declined frame");

  // A palette picture's pixel is its entry's colour (pngtopnm's red tells the index); every picture's background is
  // the most common colour of its drawn pixels, the lowest on a tie, whatever index a palette gives it.
  auto colorOf = [&](std::size_t i) {
    const Rgb color = pixels->Colors[i];
    if (!palette) return color;
    const std::size_t index = color.Red;
    return Rgb{palettes[3 * index], palettes[3 * index + 1], palettes[3 * index + 2]};
  };
  auto inPalette = [&](std::size_t i) {
    return !palette || 3 * std::size_t{pixels->Colors[i].Red} + 2 < palettes.size();
  };
  auto key = [](Rgb c) { return (c.Red << 16) | (c.Green << 8) | c.Blue; };
  std::map<int, std::size_t> counts;
  for (std::size_t i = 0; i < pixels->Colors.size(); ++i)
    if (drawn(i) && inPalette(i)) ++counts[key(colorOf(i))];
  int background = -1;
  std::size_t most = 0;
  for (const auto& [value, count] : counts)
    if (count > most) background = value, most = count;

  for (std::int64_t y = 0; y < height; ++y)
    for (std::int64_t x = 0; x < width; ++x) {
      const std::size_t from = static_cast<std::size_t>(y * width + x);
      const std::size_t to = static_cast<std::size_t>((height - 1 - y) * width + x);
      if (!drawn(from) || !inPalette(from)) continue;
      const Rgb color = colorOf(from);
      if (key(color) != background) picture.Canvas[to] = NearestColorNumber(color);
    }
  return picture;
}

}  // namespace dwg2sld::fixtures
