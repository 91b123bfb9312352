// A DXF drawing's layers, blocks and entities, read into compact records: the groups each kind is drawn from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/drawing_reader.h"
#include "core/error.h"
#include "entities/geometry.h"
#include "platform/platform.h"

namespace dwg2sld {

enum class EntityKind : std::uint8_t {
  Line,
  Point,
  Circle,
  Arc,
  Ellipse,
  LwPolyline,
  Polyline,
  Vertex,
  SeqEnd,
  Spline,
  Solid,
  Trace,
  Face3d,
  Hatch,
  Text,
  MText,
  Attrib,
  AttDef,
  Insert,
  Dimension,
  Leader,
  Skipped,  // XLINE, RAY, VIEWPORT: neither drawn nor counted
  Other,    // any other kind: counted as not drawn
};

// Bits of an entity's flags.
inline constexpr std::uint8_t kEntityFaulty = 1;      // a value did not parse, or a coordinate is out of range
inline constexpr std::uint8_t kEntityInvisible = 2;   // group 60 is 1
inline constexpr std::uint8_t kEntityPaperSpace = 4;  // group 67 is 1
inline constexpr std::uint8_t kEntityTrueColor = 8;   // group 420 gives its colour

// Colour numbers of group 62 with a meaning of their own.
inline constexpr int kColorByBlock = 0;
inline constexpr int kColorByLayer = 256;

// The largest magnitude of a coordinate that is drawn.
inline constexpr double kMaxCoordinate = 1e15;

// One entity: its kind, its common groups, and its other groups kept in the drawing's group lists.
struct EntityRecord {
  std::uint32_t FirstGroup = 0;
  std::uint32_t GroupCount = 0;
  std::uint32_t Layer = 0;      // index of the drawing's layers
  std::uint32_t TrueColor = 0;  // 0x00RRGGBB of group 420
  std::int16_t Color = kColorByLayer;
  EntityKind Kind = EntityKind::Other;
  std::uint8_t Flags = 0;
};

struct LayerRecord {
  std::string Name;     // as the file spells it
  int Color = 7;        // its colour number, 1 to 255
  bool Off = false;     // a negative colour
  bool Frozen = false;  // flag 70 bit 1
  bool HasTrueColor = false;
  std::uint32_t TrueColor = 0;
};

struct BlockRecord {
  Vec3 Base;
  std::uint32_t First = 0;  // its entities, in the drawing's entity list
  std::uint32_t End = 0;
};

struct DxfModel {
  std::vector<EntityRecord> Entities;
  std::vector<std::uint8_t> Codes;  // the codes of the kept groups of every entity, in file order: all below 256
  std::vector<double> Values;
  std::vector<std::string> Texts;                             // the values of text groups
  std::vector<LayerRecord> Layers;                            // layer 0 first
  std::unordered_map<std::string, std::uint32_t> LayerIndex;  // by the name in upper case
  std::vector<BlockRecord> Blocks;
  std::unordered_map<std::string, std::uint32_t> BlockIndex;  // by the name in upper case
  // The entities of the model space: ranges of the entity list.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ModelSpace;

  // The layer of that name, made with the colour 7 when the table has none.
  std::uint32_t LayerOf(std::string_view name);
  const std::string& Text(double index) const { return Texts[static_cast<std::size_t>(index)]; }
};

// Whether a group code's value is text that an entity is drawn from (a text's value, a block's name).
inline bool IsKeptTextCode(int code) { return code == 1 || code == 2 || code == 3; }

// The name in upper case (ASCII letters only), as layer and block names are compared.
std::string UpperName(std::string_view name);

// Reads the drawing's groups from its start: the LAYER table, the blocks and the entities. A file cut anywhere
// keeps what came before the entity it cut.
Error ReadDxfModel(Platform& platform, DrawingReader& drawing, DxfModel* model);

}  // namespace dwg2sld
