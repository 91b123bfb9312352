// A DXF drawing's layers, blocks and entities, read into compact records: the groups each kind is drawn from.
#include "entities/dxf_model.h"

#include <cmath>
#include <cstdlib>

#include "entities/dxf_groups.h"

namespace dwg2sld {
namespace {

// Group codes of every entity, of a table entry and of a block.
constexpr int kCodeKind = 0;       // an entity's, entry's or section's start
constexpr int kCodeName = 2;       // a section's, layer's or block's name
constexpr int kCodeOtherName = 3;  // a block's name again
constexpr int kCodeLayer = 8;      // an entity's layer
constexpr int kCodeX = 10;         // a point's x; its y is 20, its z 30
constexpr int kCodeY = 20;
constexpr int kCodeZ = 30;
constexpr int kCodeInvisible = 60;   // 1: the entity is not shown
constexpr int kCodeColor = 62;       // a colour number, or BYBLOCK 0 and BYLAYER 256; a layer's negative when off
constexpr int kCodeSpace = 67;       // 1: the entity is in the paper space
constexpr int kCodeFlags = 70;       // a layer's flags: bit 1 frozen
constexpr int kCodeTrueColor = 420;  // 0x00RRGGBB
constexpr int kCodeEmbedded = 101;   // an embedded object follows (an MTEXT's columns): its groups to the entity's end
constexpr int kLayerFrozen = 1;

constexpr std::string_view kSectionStart = "SECTION";
constexpr std::string_view kSectionEnd = "ENDSEC";
constexpr std::string_view kFileEnd = "EOF";
constexpr std::string_view kTablesSection = "TABLES";
constexpr std::string_view kBlocksSection = "BLOCKS";
constexpr std::string_view kEntitiesSection = "ENTITIES";
constexpr std::string_view kLayerEntry = "LAYER";
constexpr std::string_view kBlockStart = "BLOCK";
constexpr std::string_view kBlockEnd = "ENDBLK";
constexpr std::string_view kDefaultLayer = "0";

struct KindName {
  std::string_view Name;
  EntityKind Kind;
};
constexpr KindName kKindNames[] = {
    {"LINE", EntityKind::Line},         {"POINT", EntityKind::Point},         {"CIRCLE", EntityKind::Circle},
    {"ARC", EntityKind::Arc},           {"ELLIPSE", EntityKind::Ellipse},     {"LWPOLYLINE", EntityKind::LwPolyline},
    {"POLYLINE", EntityKind::Polyline}, {"VERTEX", EntityKind::Vertex},       {"SEQEND", EntityKind::SeqEnd},
    {"SPLINE", EntityKind::Spline},     {"SOLID", EntityKind::Solid},         {"TRACE", EntityKind::Trace},
    {"3DFACE", EntityKind::Face3d},     {"HATCH", EntityKind::Hatch},         {"TEXT", EntityKind::Text},
    {"MTEXT", EntityKind::MText},       {"ATTRIB", EntityKind::Attrib},       {"ATTDEF", EntityKind::AttDef},
    {"INSERT", EntityKind::Insert},     {"DIMENSION", EntityKind::Dimension}, {"LEADER", EntityKind::Leader},
    {"XLINE", EntityKind::Skipped},     {"RAY", EntityKind::Skipped},         {"VIEWPORT", EntityKind::Skipped},
};

EntityKind KindOf(std::string_view name) {
  for (const KindName& entry : kKindNames)
    if (entry.Name == name) return entry.Kind;
  return EntityKind::Other;
}

// Whether an entity keeps the number of a group of this code: points, sizes, angles, flags, counts, extrusion.
bool IsKeptNumberCode(int code) {
  return (code >= 10 && code <= 59) || code == 66 || (code >= 70 && code <= 79) || (code >= 90 && code <= 99) ||
         (code >= 210 && code <= 239);
}

// Whether a group's number is a coordinate, drawn only when finite and within kMaxCoordinate.
bool IsCoordinateCode(int code) { return (code >= 10 && code <= 38) || (code >= 210 && code <= 239); }

std::string_view Trim(std::string_view value) {
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value;
}

enum class Section : std::uint8_t { None, Starting, Tables, Blocks, Entities, Other };
enum class Object : std::uint8_t { None, Layer, Block, Entity };

class ModelReader {
 public:
  explicit ModelReader(DxfModel* model) : model_(model) {
    model_->Layers.push_back(LayerRecord{std::string(kDefaultLayer)});
    model_->LayerIndex.emplace(std::string(kDefaultLayer), 0);
  }

  // Takes one group; false after the file's end.
  bool Take(int code, std::string_view value) {
    if (code == kCodeKind) {
      Close();
      return Start(Trim(value));
    }
    switch (object_) {
      case Object::Entity:
        TakeEntityGroup(code, value);
        break;
      case Object::Layer:
        TakeLayerGroup(code, value);
        break;
      case Object::Block:
        TakeBlockGroup(code, value);
        break;
      case Object::None:
        if (section_ == Section::Starting) Name(code, Trim(value));
        break;
    }
    return true;
  }

  // The groups ended without the file's end: the entity being read is dropped, a block ends where its entities do.
  void Cut() {
    if (object_ == Object::Entity) {
      model_->Codes.resize(entity_.FirstGroup);
      model_->Values.resize(entity_.FirstGroup);
    } else {
      Close();
    }
    object_ = Object::None;
    EndBlock();
    EndModelSpace();
  }

 private:
  bool Start(std::string_view value) {
    if (value == kFileEnd) {
      EndBlock();
      EndModelSpace();
      return false;
    }
    if (value == kSectionStart) {
      EndBlock();
      EndModelSpace();
      section_ = Section::Starting;
      return true;
    }
    if (value == kSectionEnd) {
      EndBlock();
      EndModelSpace();
      section_ = Section::None;
      return true;
    }
    switch (section_) {
      case Section::Tables:
        if (value == kLayerEntry) {
          object_ = Object::Layer;
          layer_ = LayerRecord{};
          layerFlags_ = 0;
          layerColor_ = 7;
        }
        break;
      case Section::Blocks:
        if (value == kBlockStart) {
          EndBlock();
          object_ = Object::Block;
          block_ = BlockRecord{};
          blockName_.clear();
        } else if (value == kBlockEnd) {
          EndBlock();
        } else if (inBlock_) {
          StartEntity(value);
        }
        break;
      case Section::Entities:
        StartEntity(value);
        break;
      case Section::None:
      case Section::Starting:
      case Section::Other:
        break;
    }
    return true;
  }

  void Name(int code, std::string_view value) {
    if (code != kCodeName) return;
    if (value == kTablesSection) {
      section_ = Section::Tables;
    } else if (value == kBlocksSection) {
      section_ = Section::Blocks;
    } else if (value == kEntitiesSection) {
      section_ = Section::Entities;
      modelFirst_ = static_cast<std::uint32_t>(model_->Entities.size());
      inModel_ = true;
    } else {
      section_ = Section::Other;
    }
  }

  void StartEntity(std::string_view value) {
    object_ = Object::Entity;
    entity_ = EntityRecord{};
    entity_.Kind = KindOf(value);
    entity_.FirstGroup = static_cast<std::uint32_t>(model_->Codes.size());
    embedded_ = false;
  }

  void TakeEntityGroup(int code, std::string_view value) {
    if (embedded_) return;
    double number = 0;
    switch (code) {
      case kCodeLayer:
        entity_.Layer = LayerOf(Trim(value));
        return;
      case kCodeColor:
        if (!ParseGroupNumber(value, &number)) {
          entity_.Flags |= kEntityFaulty;
        } else {
          number = std::fabs(number);
          entity_.Color = static_cast<std::int16_t>(number <= kColorByLayer ? number : kColorByLayer);
        }
        return;
      case kCodeTrueColor:
        if (!ParseGroupNumber(value, &number) || !(number >= 0) || !std::isfinite(number)) {
          entity_.Flags |= kEntityFaulty;
        } else {
          entity_.Flags |= kEntityTrueColor;
          entity_.TrueColor = static_cast<std::uint32_t>(std::fmod(number, 16777216.0));
        }
        return;
      case kCodeInvisible:
        if (ParseGroupNumber(value, &number) && number == 1) entity_.Flags |= kEntityInvisible;
        return;
      case kCodeSpace:
        if (ParseGroupNumber(value, &number) && number == 1) entity_.Flags |= kEntityPaperSpace;
        return;
      case kCodeEmbedded:
        embedded_ = true;
        return;
      default:
        break;
    }
    if (IsKeptTextCode(code)) {
      model_->Codes.push_back(static_cast<std::uint8_t>(code));
      model_->Values.push_back(static_cast<double>(model_->Texts.size()));
      model_->Texts.emplace_back(value);
      return;
    }
    if (!IsKeptNumberCode(code)) return;
    if (!ParseGroupNumber(value, &number) || !std::isfinite(number) ||
        (IsCoordinateCode(code) && std::fabs(number) > kMaxCoordinate)) {
      entity_.Flags |= kEntityFaulty;
      return;
    }
    model_->Codes.push_back(static_cast<std::uint8_t>(code));
    model_->Values.push_back(number);
  }

  void TakeLayerGroup(int code, std::string_view value) {
    double number = 0;
    if (code == kCodeName) {
      layer_.Name = Trim(value);
    } else if (code == kCodeColor && ParseGroupNumber(value, &number) && std::isfinite(number)) {
      layerColor_ = number;
    } else if (code == kCodeFlags && ParseGroupNumber(value, &number) && std::isfinite(number)) {
      layerFlags_ = number;
    } else if (code == kCodeTrueColor && ParseGroupNumber(value, &number) && number >= 0 && number < 16777216.0) {
      layer_.HasTrueColor = true;
      layer_.TrueColor = static_cast<std::uint32_t>(number);
    }
  }

  void TakeBlockGroup(int code, std::string_view value) {
    double number = 0;
    if (code == kCodeName || (code == kCodeOtherName && blockName_.empty())) {
      blockName_ = UpperName(Trim(value));
    } else if ((code == kCodeX || code == kCodeY || code == kCodeZ) && ParseGroupNumber(value, &number) &&
               std::isfinite(number) && std::fabs(number) <= kMaxCoordinate) {
      (code == kCodeX ? block_.Base.X : code == kCodeY ? block_.Base.Y : block_.Base.Z) = number;
    }
  }

  // Ends the object being read at the start of the next.
  void Close() {
    switch (object_) {
      case Object::Entity:
        entity_.GroupCount = static_cast<std::uint32_t>(model_->Codes.size()) - entity_.FirstGroup;
        model_->Entities.push_back(entity_);
        break;
      case Object::Layer: {
        const double color = std::fabs(layerColor_);
        layer_.Off = layerColor_ < 0;
        layer_.Color = color >= 1 && color <= 255 ? static_cast<int>(color) : 7;
        layer_.Frozen = (static_cast<long long>(std::fmod(layerFlags_, 65536.0)) & kLayerFrozen) != 0;
        const std::string key = UpperName(layer_.Name);
        const auto found = model_->LayerIndex.find(key);
        if (found != model_->LayerIndex.end()) {
          model_->Layers[found->second] = layer_;
        } else {
          model_->LayerIndex.emplace(key, static_cast<std::uint32_t>(model_->Layers.size()));
          model_->Layers.push_back(layer_);
        }
        lastLayerName_.clear();
        break;
      }
      case Object::Block:
        inBlock_ = true;
        block_.First = static_cast<std::uint32_t>(model_->Entities.size());
        break;
      case Object::None:
        break;
    }
    object_ = Object::None;
  }

  void EndBlock() {
    if (object_ == Object::Block) Close();
    if (!inBlock_) return;
    inBlock_ = false;
    block_.End = static_cast<std::uint32_t>(model_->Entities.size());
    // The first of blocks of one name stands.
    if (model_->BlockIndex.emplace(blockName_, static_cast<std::uint32_t>(model_->Blocks.size())).second)
      model_->Blocks.push_back(block_);
  }

  void EndModelSpace() {
    if (!inModel_) return;
    inModel_ = false;
    model_->ModelSpace.emplace_back(modelFirst_, static_cast<std::uint32_t>(model_->Entities.size()));
  }

  std::uint32_t LayerOf(std::string_view name) {
    if (name == lastLayerName_) return lastLayer_;
    lastLayer_ = model_->LayerOf(name);
    lastLayerName_ = name;
    return lastLayer_;
  }

  DxfModel* model_;
  Section section_ = Section::None;
  Object object_ = Object::None;
  EntityRecord entity_;
  bool embedded_ = false;  // the entity's groups from here on are an embedded object's
  LayerRecord layer_;
  double layerColor_ = 7;
  double layerFlags_ = 0;
  BlockRecord block_;
  std::string blockName_;
  bool inBlock_ = false;  // between a block's header and its ENDBLK
  bool inModel_ = false;  // in an ENTITIES section
  std::uint32_t modelFirst_ = 0;
  std::string lastLayerName_;  // the latest entity's layer, looked up once for a run of entities on it
  std::uint32_t lastLayer_ = 0;
};

}  // namespace

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::uint32_t DxfModel::LayerOf(std::string_view name) {
  std::string key = UpperName(name);
  const auto found = LayerIndex.find(key);
  if (found != LayerIndex.end()) return found->second;
  const auto index = static_cast<std::uint32_t>(Layers.size());
  LayerIndex.emplace(std::move(key), index);
  Layers.push_back(LayerRecord{std::string(name)});
  return index;
}

Error ReadDxfModel(Platform& platform, DrawingReader& drawing, DxfModel* model) {
  *model = DxfModel{};
  DxfGroupReader groups(platform, drawing);
  ModelReader reader(model);
  while (true) {
    bool got = false;
    DWG2SLD_TRY(groups.Next(&got));
    if (!got) {
      reader.Cut();
      return kOk;
    }
    if (!reader.Take(groups.Code(), groups.Value())) return kOk;
  }
}

}  // namespace dwg2sld
