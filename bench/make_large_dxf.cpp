// Writes a large DXF drawing for timing the entity drawing: a town of square tiles, each with streets (LINE),
// buildings (LWPOLYLINE, some sides bulged), trees (CIRCLE and INSERT), a pond's shore (ARC), a label (TEXT) and
// street furniture (INSERT of a few blocks, rotated and scaled), on coloured layers, the groups as AutoCAD writes
// them (CR LF, codes right-aligned, subclass markers, handles). The same arguments always give the same bytes.
// Usage: make_large_dxf OUT.dxf [BYTES, default 50000000]
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A small linear congruential generator of its own, so that every library gives the same drawing.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // A number in [0, 1).
  double Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }
  double Between(double low, double high) { return low + (high - low) * Next(); }
  int Below(int n) { return static_cast<int>(Next() * n); }

 private:
  std::uint64_t state_;
};

class DxfWriter {
 public:
  explicit DxfWriter(std::FILE* file) : file_(file) {}
  ~DxfWriter() { Flush(); }

  void Group(int code, const std::string& value) {
    char line[16];
    std::snprintf(line, sizeof line, "%3d\r\n", code);
    text_ += line;
    text_ += value;
    text_ += "\r\n";
    if (text_.size() > (1 << 20)) Flush();
  }
  void Number(int code, double value) {
    char number[40];
    std::snprintf(number, sizeof number, "%.12g", value);
    Group(code, number);
  }
  void Integer(int code, long value) { Group(code, std::to_string(value)); }
  void Point(int code, double x, double y) {
    Number(code, x);
    Number(code + 10, y);
  }
  void Point3(int code, double x, double y) {
    Point(code, x, y);
    Number(code + 20, 0.0);
  }
  // The groups every entity starts with: kind, handle, subclass, layer; then its own subclass.
  void Entity(const char* kind, const char* layer, const char* subclass) {
    Group(0, kind);
    char handle[24];
    std::snprintf(handle, sizeof handle, "%" PRIX64, nextHandle_++);
    Group(5, handle);
    Group(330, "1F");
    Group(100, "AcDbEntity");
    Group(8, layer);
    Group(100, subclass);
  }
  std::uint64_t Written() const { return written_ + text_.size(); }
  bool Flush() {
    const bool ok = std::fwrite(text_.data(), 1, text_.size(), file_) == text_.size();
    written_ += text_.size();
    text_.clear();
    return ok;
  }

 private:
  std::FILE* file_;
  std::string text_;
  std::uint64_t written_ = 0;
  std::uint64_t nextHandle_ = 0x100;
};

struct Layer {
  const char* Name;
  int Color;
};
const Layer kLayers[] = {{"0", 7},         {"ROADS", 8},     {"ROAD_EDGES", 9}, {"BUILDINGS", 1}, {"TREES", 3},
                         {"WATER", 4},     {"LABELS", 7},    {"FURNITURE", 5},  {"PARCELS", 30},  {"FENCES", 40},
                         {"CONTOURS", 92}, {"RAILWAY", 250}, {"HEDGES", 94}};

void Header(DxfWriter& out, double extent) {
  out.Group(999, "a town of tiles for timing the entity drawing");
  out.Group(0, "SECTION");
  out.Group(2, "HEADER");
  out.Group(9, "$ACADVER");
  out.Group(1, "AC1015");
  out.Group(9, "$INSUNITS");
  out.Integer(70, 6);
  out.Group(9, "$EXTMIN");
  out.Point3(10, 0, 0);
  out.Group(9, "$EXTMAX");
  out.Point3(10, extent, extent);
  out.Group(0, "ENDSEC");
  out.Group(0, "SECTION");
  out.Group(2, "TABLES");
  out.Group(0, "TABLE");
  out.Group(2, "LAYER");
  out.Integer(70, sizeof kLayers / sizeof kLayers[0]);
  for (const Layer& layer : kLayers) {
    out.Group(0, "LAYER");
    out.Group(100, "AcDbSymbolTableRecord");
    out.Group(100, "AcDbLayerTableRecord");
    out.Group(2, layer.Name);
    out.Integer(70, 0);
    out.Integer(62, layer.Color);
    out.Group(6, "CONTINUOUS");
  }
  out.Group(0, "ENDTAB");
  out.Group(0, "ENDSEC");
}

void BlockStart(DxfWriter& out, const char* name) {
  out.Entity("BLOCK", "0", "AcDbBlockBegin");
  out.Group(2, name);
  out.Integer(70, 0);
  out.Point3(10, 0, 0);
  out.Group(3, name);
}

void BlockEnd(DxfWriter& out) { out.Entity("ENDBLK", "0", "AcDbBlockEnd"); }

void Line(DxfWriter& out, const char* layer, double x1, double y1, double x2, double y2) {
  out.Entity("LINE", layer, "AcDbLine");
  out.Point3(10, x1, y1);
  out.Point3(11, x2, y2);
}

void Circle(DxfWriter& out, const char* layer, double x, double y, double r) {
  out.Entity("CIRCLE", layer, "AcDbCircle");
  out.Point3(10, x, y);
  out.Number(40, r);
}

// A tree, a bench, a lamp and a parked car, drawn in their blocks' own colours or BYBLOCK.
void Blocks(DxfWriter& out) {
  out.Group(0, "SECTION");
  out.Group(2, "BLOCKS");
  BlockStart(out, "TREE");
  Circle(out, "0", 0, 0, 1.5);
  Circle(out, "0", 0, 0, 0.3);
  for (int k = 0; k < 6; ++k) {
    const double a = k * 3.14159265358979 / 3;
    Line(out, "0", 0.3 * std::cos(a), 0.3 * std::sin(a), 1.5 * std::cos(a), 1.5 * std::sin(a));
  }
  BlockEnd(out);
  BlockStart(out, "BENCH");
  out.Entity("LWPOLYLINE", "0", "AcDbPolyline");
  out.Integer(90, 4);
  out.Integer(70, 1);
  out.Point(10, -1, -0.25);
  out.Point(10, 1, -0.25);
  out.Point(10, 1, 0.25);
  out.Point(10, -1, 0.25);
  Line(out, "0", -0.9, 0, 0.9, 0);
  BlockEnd(out);
  BlockStart(out, "LAMP");
  Circle(out, "0", 0, 0, 0.4);
  Line(out, "0", -0.4, 0, 0.4, 0);
  Line(out, "0", 0, -0.4, 0, 0.4);
  BlockEnd(out);
  BlockStart(out, "CAR");
  out.Entity("LWPOLYLINE", "0", "AcDbPolyline");
  out.Integer(62, 0);
  out.Integer(90, 4);
  out.Integer(70, 1);
  out.Point(10, -2.2, -0.9);
  out.Number(42, 0.2);
  out.Point(10, 2.2, -0.9);
  out.Point(10, 2.2, 0.9);
  out.Number(42, 0.2);
  out.Point(10, -2.2, 0.9);
  Line(out, "0", -0.8, -0.9, -0.8, 0.9);
  Line(out, "0", 1.0, -0.9, 1.0, 0.9);
  BlockEnd(out);
  out.Group(0, "ENDSEC");
}

constexpr double kTile = 100;  // a tile's side, in drawing units

// One tile of the town at (x0, y0).
void Tile(DxfWriter& out, Random& random, double x0, double y0, int column, int row) {
  // Streets along two sides, with their edges and a centre line.
  Line(out, "ROADS", x0, y0 + 4, x0 + kTile, y0 + 4);
  Line(out, "ROAD_EDGES", x0, y0, x0 + kTile, y0);
  Line(out, "ROAD_EDGES", x0, y0 + 8, x0 + kTile, y0 + 8);
  Line(out, "ROADS", x0 + 4, y0 + 8, x0 + 4, y0 + kTile);
  Line(out, "ROAD_EDGES", x0, y0 + 8, x0, y0 + kTile);
  Line(out, "ROAD_EDGES", x0 + 8, y0 + 8, x0 + 8, y0 + kTile);
  // The parcel and its fence.
  out.Entity("LWPOLYLINE", "PARCELS", "AcDbPolyline");
  out.Integer(90, 4);
  out.Integer(70, 1);
  out.Point(10, x0 + 10, y0 + 10);
  out.Point(10, x0 + 98, y0 + 10);
  out.Point(10, x0 + 98, y0 + 98);
  out.Point(10, x0 + 10, y0 + 98);
  // Buildings: outlines of five to nine corners, a bulged side now and then.
  const int buildings = 2 + random.Below(3);
  for (int b = 0; b < buildings; ++b) {
    const double cx = x0 + random.Between(25, 85), cy = y0 + random.Between(25, 85);
    const double w = random.Between(6, 14), h = random.Between(6, 14);
    const int corners = 5 + random.Below(5);
    out.Entity("LWPOLYLINE", "BUILDINGS", "AcDbPolyline");
    out.Integer(90, corners);
    out.Integer(70, 1);
    out.Number(43, 0.0);
    for (int k = 0; k < corners; ++k) {
      const double a = 6.28318530717959 * k / corners + random.Between(-0.15, 0.15);
      out.Point(10, cx + w * std::cos(a), cy + h * std::sin(a));
      if (random.Next() < 0.2) out.Number(42, random.Between(-0.6, 0.6));
    }
  }
  // Trees as circles and as the tree block, a fence, a hedge.
  for (int t = 0; t < 3; ++t) Circle(out, "TREES", x0 + random.Between(12, 96), y0 + random.Between(12, 96), 1.2);
  Line(out, "FENCES", x0 + 10, y0 + 10, x0 + 10, y0 + 98);
  Line(out, "HEDGES", x0 + 12, y0 + 96, x0 + 96, y0 + 96);
  // A pond's shore.
  out.Entity("ARC", "WATER", "AcDbCircle");
  out.Point3(10, x0 + random.Between(30, 70), y0 + random.Between(30, 70));
  out.Number(40, random.Between(3, 8));
  out.Group(100, "AcDbArc");
  out.Number(50, random.Between(0, 180));
  out.Number(51, random.Between(180, 360));
  // The label.
  out.Entity("TEXT", "LABELS", "AcDbText");
  out.Point3(10, x0 + 12, y0 + 12);
  out.Number(40, 2.5);
  out.Group(1, "Tile " + std::to_string(column) + "-" + std::to_string(row));
  out.Number(50, random.Below(4) == 0 ? 90.0 : 0.0);
  out.Group(100, "AcDbText");
  // Street furniture and parked cars.
  static const char* const kBlocks[] = {"TREE", "BENCH", "LAMP", "CAR"};
  for (int i = 0; i < 4; ++i) {
    out.Entity("INSERT", "FURNITURE", "AcDbBlockReference");
    out.Group(2, kBlocks[random.Below(4)]);
    out.Point3(10, x0 + random.Between(10, 98), y0 + random.Between(1, 7));
    const double scale = random.Between(0.8, 1.2);
    out.Number(41, scale);
    out.Number(42, scale);
    out.Number(43, 1.0);
    out.Number(50, random.Between(0, 360));
  }
  // A contour line across the tile.
  out.Entity("LWPOLYLINE", "CONTOURS", "AcDbPolyline");
  out.Integer(90, 6);
  out.Integer(70, 0);
  for (int k = 0; k < 6; ++k) out.Point(10, x0 + 20 * k, y0 + 50 + random.Between(-15, 15));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_large_dxf OUT.dxf [BYTES]\n");
    return 2;
  }
  const double target = argc == 3 ? std::strtod(argv[2], nullptr) : 50e6;
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  // About 4.5 KB a tile: a square town of enough tiles for the size wanted.
  const int side = static_cast<int>(std::ceil(std::sqrt(target / 4500)));
  bool ok = true;
  {
    DxfWriter out(file);
    Header(out, side * kTile);
    Blocks(out);
    out.Group(0, "SECTION");
    out.Group(2, "ENTITIES");
    Random random(20270103);
    for (int row = 0; row < side; ++row)
      for (int column = 0; column < side; ++column) Tile(out, random, column * kTile, row * kTile, column, row);
    out.Group(0, "ENDSEC");
    out.Group(0, "EOF");
    ok = out.Flush();
    std::printf("%s: %" PRIu64 " bytes, %d x %d tiles\n", argv[1], out.Written(), side, side);
  }
  if (std::fclose(file) != 0) ok = false;
  return ok ? 0 : 1;
}
