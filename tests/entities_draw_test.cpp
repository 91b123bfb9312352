// Drawing a DXF drawing's entities: the view, colours and layers, blocks, what is not drawn, curves within a dot,
// the slide records, bad input, and real drawings read back by sldtoppm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "entities/dxf_groups.h"
#include "platform/memory_platform.h"
#include "preview/color_numbers.h"
#include "slide/dot_vectors.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/entity_slides.h"
#include "tests/support/library_check.h"
#include "tests/support/slide_check.h"

namespace dwg2sld {
namespace {

using fixtures::DrawDxf;
using fixtures::EntitySlide;
using fixtures::Segment;
using fixtures::SegmentOf;

// An entity, a table entry or a block's header written as "KIND code=value ...": a value's '_' stands for a space.
fixtures::DxfGroups Groups(const std::string& entity) {
  std::istringstream words(entity);
  std::string word;
  words >> word;
  fixtures::DxfGroups groups{fixtures::Dxf(0, word)};
  while (words >> word) {
    const std::size_t equals = word.find('=');
    std::string value = word.substr(equals + 1);
    std::replace(value.begin(), value.end(), '_', ' ');
    groups.push_back(fixtures::Dxf(std::stoi(word.substr(0, equals)), value));
  }
  return groups;
}

struct Block {
  std::string Header;  // "BLOCK 2=NAME 10=x 20=y 30=z"
  std::vector<std::string> Entities;
};

// A DXF file of the layers (LAYER entries), blocks and model-space entities.
std::string Drawing(const std::vector<std::string>& entities, const std::vector<std::string>& layers = {},
                    const std::vector<Block>& blocks = {}) {
  fixtures::DxfGroups groups = fixtures::DxfHeader("AC1015");
  const auto add = [&groups](const fixtures::DxfGroups& more) {
    groups.insert(groups.end(), more.begin(), more.end());
  };
  add(Groups("SECTION 2=TABLES"));
  add(Groups("TABLE 2=LAYER 70=" + std::to_string(layers.size())));
  for (const std::string& layer : layers) add(Groups(layer));
  add(Groups("ENDTAB"));
  add(Groups("ENDSEC"));
  add(Groups("SECTION 2=BLOCKS"));
  for (const Block& block : blocks) {
    add(Groups(block.Header));
    for (const std::string& entity : block.Entities) add(Groups(entity));
    add(Groups("ENDBLK"));
  }
  add(Groups("ENDSEC"));
  add(Groups("SECTION 2=ENTITIES"));
  for (const std::string& entity : entities) add(Groups(entity));
  add(Groups("ENDSEC"));
  add(Groups("EOF"));
  return fixtures::DxfText(groups);
}

::testing::AssertionResult Whole(const EntitySlide& slide) {
  if (slide.Failure) return ::testing::AssertionFailure() << "error " << slide.Failure.Number;
  if (!slide.Parsed) return ::testing::AssertionFailure() << "slide not whole: " << slide.Why;
  if (slide.Result.Vectors != slide.Parsed->Vectors.size())
    return ::testing::AssertionFailure() << slide.Result.Vectors << " vectors counted, " << slide.Parsed->Vectors.size()
                                         << " written";
  return ::testing::AssertionSuccess();
}

// The frame and the view: a box fills it within 40 dots and is centred; halves round away from zero.
TEST(EntityView, ExactDots) {
  struct Case {
    const char* Name;
    std::vector<std::string> Entities;
    std::vector<Segment> Expected;
  };
  const Case cases[] = {
      {"a horizontal line: its width alone sets the scale",
       {"LINE 10=0 20=0 30=0 11=10 21=0 31=0"},
       {SegmentOf(7, 40, 1500, 3959, 1500)}},
      {"a vertical line: its height alone", {"LINE 10=0 20=0 11=0 21=10"}, {SegmentOf(7, 2000, 40, 2000, 2959)}},
      {"one point: scale 1 at the centre", {"POINT 10=5 20=5 30=9"}, {SegmentOf(7, 2000, 1500, 2000, 1500)}},
      {"a 40 x 30 box: the height decides, 53.5 rounds to 54",
       {"LINE 10=0 20=0 11=40 21=30"},
       {SegmentOf(7, 54, 40, 3946, 2959)}},
      {"Z dropped from the plan view",
       {"LINE 10=0 20=0 30=-50 11=10 21=0 31=1e6"},
       {SegmentOf(7, 40, 1500, 3959, 1500)}},
      {"a polyline: one vector a segment",
       {"LWPOLYLINE 90=3 70=0 10=0 20=0 10=10 20=0 10=10 20=10"},
       {SegmentOf(7, 540, 40, 3459, 40), SegmentOf(7, 3459, 40, 3459, 2959)}},
      {"a closed polyline closes back to its first vertex",
       {"LWPOLYLINE 90=3 70=1 10=0 20=0 10=10 20=0 10=10 20=10"},
       {SegmentOf(7, 540, 40, 3459, 40), SegmentOf(7, 3459, 40, 3459, 2959), SegmentOf(7, 3459, 2959, 540, 40)}},
      {"a 3D face: its edges, the invisible one left out",
       {"3DFACE 10=0 20=0 11=10 21=0 12=10 22=10 13=0 23=10 70=4"},
       {SegmentOf(7, 540, 40, 3459, 40), SegmentOf(7, 3459, 40, 3459, 2959), SegmentOf(7, 540, 2959, 540, 40)}},
      {"a solid: corners 1, 2, 4, 3",
       {"SOLID 10=0 20=0 11=10 21=0 12=0 22=10 13=10 23=10"},
       {SegmentOf(7, 540, 40, 3459, 40), SegmentOf(7, 3459, 40, 3459, 2959), SegmentOf(7, 3459, 2959, 540, 2959),
        SegmentOf(7, 540, 2959, 540, 40)}},
      {"a leader: its vertices", {"LEADER 76=2 10=0 20=0 30=0 10=10 20=0 30=0"}, {SegmentOf(7, 40, 1500, 3959, 1500)}},
      {"sides too small for a finite scale are none: scale 1",
       {"LINE 10=0 20=0 11=1e-310 21=1e-310"},
       {SegmentOf(7, 2000, 1500, 2000, 1500)}},
      {"an OCS of extrusion -Z mirrors X: the line lies at X -10 to 0",
       {"LWPOLYLINE 90=2 10=0 20=0 10=10 20=0 210=0 220=0 230=-1", "POINT 10=-10 20=0"},
       {SegmentOf(7, 3959, 1500, 40, 1500), SegmentOf(7, 40, 1500, 40, 1500)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const EntitySlide slide = DrawDxf(Drawing(c.Entities));
    ASSERT_TRUE(Whole(slide));
    EXPECT_EQ(slide.Parsed->HighX, 3999);
    EXPECT_EQ(slide.Parsed->HighY, 2999);
    EXPECT_EQ(slide.Parsed->AspectRatio, 13333333);
    EXPECT_EQ(slide.Segments, c.Expected);
    EXPECT_EQ(slide.Result.NotDrawn, 0u);
  }
}

TEST(EntityView, NothingDrawableIsTheBlankSlide) {
  struct Case {
    std::string Dxf;
    std::uint64_t NotDrawn;
  };
  const Case cases[] = {
      {Drawing({}), 0},
      {Drawing({"XLINE 10=0 20=0 11=1 21=0", "RAY 10=0 20=0 11=1 21=0"}), 0},
      {"0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", 0},
      {"", 0},
      {Drawing({"WIPEOUT 10=0", "LINE 10=x", "LINE 60=1 10=0 20=0 11=1 21=1"}), 2},
  };
  for (const Case& c : cases) {
    const EntitySlide slide = DrawDxf(c.Dxf);
    ASSERT_TRUE(Whole(slide));
    EXPECT_EQ(slide.Parsed->HighX, 255);
    EXPECT_EQ(slide.Parsed->HighY, 188);
    EXPECT_EQ(slide.Bytes, fixtures::kBlankSlide);
    EXPECT_EQ(slide.Result.NotDrawn, c.NotDrawn);
  }
}

// Colours and layers of one line 0,0 - 10,0: the colour it is drawn in, or 0 when it is not drawn.
TEST(EntityColors, Table) {
  const std::vector<std::string> layers = {"LAYER 2=L 62=3 70=0", "LAYER 2=OFF 62=-4 70=0", "LAYER 2=FROZEN 62=4 70=1",
                                           "LAYER 2=TRUE 62=3 420=255", "LAYER 2=NEGATIVE_ZERO 62=0 70=0"};
  struct Case {
    const char* Name;
    std::string Groups;  // after "LINE"
    int Color;
  };
  const Case cases[] = {
      {"colour number", "62=1", 1},
      {"layer 0, not in the table: 7", "8=0", 7},
      {"a layer not in the table: 7", "8=NOWHERE", 7},
      {"BYLAYER by default", "8=L", 3},
      {"BYLAYER 256", "8=L 62=256", 3},
      {"layer names compared in any case", "8=l", 3},
      {"BYBLOCK at the top level: 7", "8=L 62=0", 7},
      {"true colour before the colour number", "62=5 420=16711680", 1},
      {"true colour black: 7", "420=0", 7},
      {"a layer's true colour under BYLAYER", "8=TRUE", 5},
      {"a layer's colour 0 stands as 7", "8=NEGATIVE_ZERO", 7},
      {"an off layer: not drawn", "8=OFF", 0},
      {"a frozen layer: not drawn", "8=FROZEN", 0},
      {"an off layer even with a colour of its own", "8=OFF 62=2", 0},
      {"invisible", "60=1", 0},
      {"paper space", "67=1", 0},
      {"model space said plainly", "67=0 60=0", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const EntitySlide slide = DrawDxf(Drawing({"LINE 10=0 20=0 11=10 21=0 " + c.Groups}, layers));
    ASSERT_TRUE(Whole(slide));
    EXPECT_EQ(slide.Result.NotDrawn, 0u);
    if (c.Color == 0) {
      EXPECT_TRUE(slide.Segments.empty());
    } else {
      EXPECT_EQ(slide.Segments, std::vector<Segment>{SegmentOf(c.Color, 40, 1500, 3959, 1500)});
    }
  }
}

// What cannot be drawn is counted; a second line keeps the view the same.
TEST(EntityNotDrawn, Table) {
  struct Case {
    const char* Name;
    std::string Entity;
    std::uint64_t NotDrawn;
  };
  const Case cases[] = {
      {"a kind that is not drawn", "WIPEOUT 10=0 20=0", 1},
      {"a value that does not parse", "LINE 10=abc 20=0 11=1 21=1", 1},
      {"an empty number", "LINE 10= 20=0 11=1 21=1", 1},
      {"a coordinate beyond 1e15", "LINE 10=1e16 20=0 11=1 21=1", 1},
      {"1e300", "CIRCLE 10=1e300 20=0 40=1", 1},
      {"not a number", "LINE 10=nan 20=0 11=1 21=1", 1},
      {"infinite", "LINE 10=inf 20=0 11=1 21=1", 1},
      {"a radius that makes points beyond 1e15", "CIRCLE 10=0 20=0 40=1e300", 1},
      {"XLINE is skipped, not counted", "XLINE 10=0 20=0 11=1 21=0", 0},
      {"VIEWPORT is skipped, not counted", "VIEWPORT 10=0 20=0", 0},
      {"a block that does not exist", "INSERT 2=NOTHING 10=0 20=0", 1},
      {"spaces around numbers are fine", "LINE 10=_1.5_ 20=+0 11=.5 21=-0.0e0", 0},
      {"an infinite true colour", "LINE 10=0 20=0 11=1 21=1 420=inf", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const EntitySlide slide = DrawDxf(Drawing({"LINE 10=0 20=0 11=10 21=0", c.Entity}));
    ASSERT_TRUE(Whole(slide));
    EXPECT_EQ(slide.Result.NotDrawn, c.NotDrawn);
    if (c.NotDrawn > 0) {
      EXPECT_EQ(slide.Segments, std::vector<Segment>{SegmentOf(7, 40, 1500, 3959, 1500)});
    }
  }
}

// Block references: placement, colours and layers inherited, arrays, attributes, and the bounds of nesting.
TEST(EntityBlocks, Table) {
  const std::vector<std::string> layers = {"LAYER 2=L 62=3", "LAYER 2=M 62=4", "LAYER 2=FROZEN 62=5 70=1",
                                           "LAYER 2=OFF 62=-6"};
  const Block unit{"BLOCK 2=UNIT 10=1 20=1 30=0", {"LINE 10=1 20=1 11=2 21=1"}};
  const Block colors{"BLOCK 2=COLORS 10=0 20=0", {"LINE 8=0 10=0 20=0 11=10 21=0 62=0", "POINT 8=M 10=0 20=0"}};
  const Block layered{"BLOCK 2=LAYERED 10=0 20=0", {"LINE 8=0 10=0 20=0 11=10 21=0", "POINT 8=M 10=0 20=0"}};
  const Block dot{"BLOCK 2=DOT 10=0 20=0", {"POINT 10=0 20=0"}};
  const Block a{"BLOCK 2=A", {"LINE 10=0 20=0 11=10 21=0", "INSERT 2=B 10=0 20=0"}};
  const Block b{"BLOCK 2=B", {"POINT 10=5 20=0", "INSERT 2=A 10=0 20=0"}};
  const std::vector<Block> blocks = {unit, colors, layered, dot, a, b};
  struct Case {
    const char* Name;
    std::vector<std::string> Entities;
    std::vector<Segment> Expected;
    std::uint64_t NotDrawn = 0;
  };
  const Case cases[] = {
      {"base point and scale", {"INSERT 2=UNIT 10=0 20=0 41=10 42=10"}, {SegmentOf(7, 40, 1500, 3959, 1500)}},
      {"block names in any case", {"INSERT 2=unit 10=0 20=0 41=10 42=10"}, {SegmentOf(7, 40, 1500, 3959, 1500)}},
      {"rotation by 90 degrees", {"INSERT 2=UNIT 10=5 20=5 41=10 50=90"}, {SegmentOf(7, 2000, 40, 2000, 2959)}},
      {"a mirroring scale",
       {"INSERT 2=UNIT 10=0 20=0 41=-10", "POINT 10=-10 20=0"},
       {SegmentOf(7, 40, 1500, 3959, 1500), SegmentOf(7, 40, 1500, 40, 1500)}},
      {"BYBLOCK takes the INSERT's colour, layer 0 its layer",
       {"INSERT 2=COLORS 8=L 62=2 10=0 20=0"},
       {SegmentOf(2, 40, 1500, 3959, 1500), SegmentOf(4, 40, 1500, 40, 1500)}},
      {"BYLAYER on layer 0 takes the INSERT's layer",
       {"INSERT 2=LAYERED 8=L 10=0 20=0"},
       {SegmentOf(3, 40, 1500, 3959, 1500), SegmentOf(4, 40, 1500, 40, 1500)}},
      {"an INSERT on a frozen layer draws nothing",
       {"INSERT 2=LAYERED 8=FROZEN 10=0 20=0", "POINT 10=0 20=0"},
       {SegmentOf(7, 2000, 1500, 2000, 1500)}},
      {"on an off layer: what takes its layer is not drawn",
       {"INSERT 2=LAYERED 8=OFF 10=0 20=0", "POINT 10=10 20=0"},
       {SegmentOf(4, 40, 1500, 40, 1500), SegmentOf(7, 3959, 1500, 3959, 1500)}},
      {"a 3 x 2 array",
       {"INSERT 2=DOT 10=0 20=0 70=3 71=2 44=10 45=10"},
       {SegmentOf(7, 40, 520, 40, 520), SegmentOf(7, 2000, 520, 2000, 520), SegmentOf(7, 3959, 520, 3959, 520),
        SegmentOf(7, 40, 2479, 40, 2479), SegmentOf(7, 2000, 2479, 2000, 2479), SegmentOf(7, 3959, 2479, 3959, 2479)}},
      {"an array is rotated with its block",
       {"INSERT 2=DOT 10=0 20=0 70=2 44=10 50=90", "POINT 10=-10 20=0"},
       {SegmentOf(7, 3459, 40, 3459, 40), SegmentOf(7, 3459, 2959, 3459, 2959), SegmentOf(7, 540, 40, 540, 40)}},
      {"a cycle: each block drawn once, the reference that closes it not drawn",
       {"INSERT 2=A 10=0 20=0"},
       {SegmentOf(7, 40, 1500, 3959, 1500), SegmentOf(7, 2000, 1500, 2000, 1500)},
       1},
      {"attributes follow their INSERT, in its colour and layer, where they stand",
       {"INSERT 2=DOT 8=L 10=0 20=0 66=1", "ATTRIB 8=0 10=10 20=0 40=0 1=_ 2=TAG 70=1", "SEQEND",
        "LINE 10=0 20=0 11=10 21=0 62=1"},
       {SegmentOf(3, 40, 1500, 40, 1500), SegmentOf(1, 40, 1500, 3959, 1500)}},
      {"a dimension draws its block, in its colour and layer",
       {"DIMENSION 2=LAYERED 8=M 10=0 20=0"},
       {SegmentOf(4, 40, 1500, 3959, 1500), SegmentOf(4, 40, 1500, 40, 1500)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const EntitySlide slide = DrawDxf(Drawing(c.Entities, layers, blocks));
    ASSERT_TRUE(Whole(slide));
    EXPECT_EQ(slide.Segments, c.Expected);
    EXPECT_EQ(slide.Result.NotDrawn, c.NotDrawn);
  }
}

// Nested 16 deep the innermost block is drawn; one deeper is not.
TEST(EntityBlocks, NestingStopsAtSixteen) {
  for (const int depth : {16, 17}) {
    SCOPED_TRACE(depth);
    std::vector<Block> blocks;
    for (int level = 1; level <= depth; ++level) {
      Block block{"BLOCK 2=B" + std::to_string(level), {"POINT 10=" + std::to_string(level) + " 20=0"}};
      if (level < depth) block.Entities.push_back("INSERT 2=B" + std::to_string(level + 1) + " 10=0 20=0");
      blocks.push_back(block);
    }
    const EntitySlide slide = DrawDxf(Drawing({"INSERT 2=B1 10=0 20=0"}, {}, blocks));
    ASSERT_TRUE(Whole(slide));
    EXPECT_EQ(slide.Segments.size(), std::min(depth, kMaxBlockNesting));
    EXPECT_EQ(slide.Result.NotDrawn, depth > kMaxBlockNesting ? 1u : 0u);
  }
}

// Work without end stops at its bounds: the vectors at 4,194,304, an array of more points, and blocks that multiply
// without drawing a vector.
TEST(EntityBlocks, HugeWorkStops) {
  const Block dot{"BLOCK 2=DOT", {"POINT 10=0 20=0"}};
  std::vector<Block> fan;
  for (int level = 1; level <= 16; ++level) {
    Block block{"BLOCK 2=F" + std::to_string(level), {"POINT 60=1 10=0 20=0"}};
    if (level < 16)
      for (int k = 0; k < 10; ++k) block.Entities.push_back("INSERT 2=F" + std::to_string(level + 1) + " 10=0 20=0");
    fan.push_back(block);
  }
  const EntitySlide array = DrawDxf(Drawing({"INSERT 2=DOT 70=2049 71=2049 44=1 45=1"}, {}, {dot}));
  ASSERT_TRUE(Whole(array));
  EXPECT_TRUE(array.Result.MoreNotDrawn);
  EXPECT_EQ(array.Result.Vectors, kMaxEntityVectors);
  const EntitySlide multiplied = DrawDxf(Drawing({"INSERT 2=F1", "LINE 10=0 20=0 11=1 21=0"}, {}, fan));
  ASSERT_TRUE(Whole(multiplied));
  EXPECT_TRUE(multiplied.Result.MoreNotDrawn);
  EXPECT_EQ(multiplied.Result.Vectors, 0u);
}

// A block copied many times stops at the bound of the work, whatever each copy reads without drawing a vector: an
// empty block, a polyline of many vertices one of them out of range, a text of spaces alone, formatting codes alone
// (drawn with a smaller bound of the vectors, whose work is in proportion).
TEST(EntityBlocks, CopiesThatDrawNothingStop) {
  std::string vertices = "LWPOLYLINE 90=2001 10=1e300 20=0";
  for (int k = 0; k < 2000; ++k) vertices += " 10=" + std::to_string(k) + " 20=0";
  const struct Case {
    const char* Name;
    std::vector<std::string> Block;
  } cases[] = {
      {"empty block", {}},
      {"vertices out of range", {vertices}},
      {"spaces", {"TEXT 10=0 20=0 40=1 1=" + std::string(20000, '_')}},
      {"formatting codes", {"MTEXT 10=0 20=0 40=1 1=" + std::string(20000, '{')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const EntitySlide slide = DrawDxf(
        Drawing({"INSERT 2=B 70=2000000000 71=2000000000 44=1 45=1"}, {}, {Block{"BLOCK 2=B 10=0 20=0 30=0", c.Block}}),
        65536);
    ASSERT_TRUE(Whole(slide));
    EXPECT_EQ(slide.Result.MoreNotDrawn, !c.Block.empty());
    EXPECT_EQ(slide.Result.Vectors, 0u);
  }
}

// A hatch whose boundary is one circle drawn 24,000 times: its shape would need more points than one entity may have
// (64 MiB of them), so it is not drawn, and the line after it is.
TEST(EntityBlocks, ShapeOfTooManyPointsIsNotDrawn) {
  std::string hatch = "HATCH 10=0 20=0 30=0 91=1 92=1 93=24000";
  for (int k = 0; k < 24000; ++k) hatch += " 72=2 10=0 20=0 40=1 50=0 51=360 73=1";
  const EntitySlide slide = DrawDxf(Drawing({hatch + " 97=0", "LINE 10=0 20=0 11=1 21=1"}));
  ASSERT_TRUE(Whole(slide));
  EXPECT_EQ(slide.Result.NotDrawn, 1u);
  EXPECT_FALSE(slide.Result.MoreNotDrawn);
  EXPECT_EQ(slide.Segments.size(), 1u);
}

// Entities that must draw exactly what another form of the same geometry draws: each pair's slides are equal.
TEST(EntityKinds, SameAsAnotherForm) {
  struct Case {
    const char* Name;
    std::vector<std::string> Entities;
    std::vector<std::string> Same;
    std::vector<Block> Blocks = {};
    bool Mirrored = false;  // the same, mirrored in X
  };
  const Case cases[] = {
      {"a 2D POLYLINE with bulges and its elevation, as an LWPOLYLINE",
       {"POLYLINE 66=1 70=1 10=0 20=0 30=5", "VERTEX 10=0 20=0 42=0.5", "VERTEX 10=10 20=0", "VERTEX 10=10 20=10 42=-1",
        "SEQEND"},
       {"LWPOLYLINE 90=3 70=1 38=5 10=0 20=0 42=0.5 10=10 20=0 10=10 20=10 42=-1"}},
      {"a 3D POLYLINE, Z dropped, its frame points left out",
       {"POLYLINE 70=8", "VERTEX 10=0 20=0 30=3 70=32", "VERTEX 10=7 20=7 30=0 70=16", "VERTEX 10=10 20=0 30=-4 70=32",
        "VERTEX 10=10 20=10 30=9 70=32", "SEQEND"},
       {"LWPOLYLINE 90=3 10=0 20=0 10=10 20=0 10=10 20=10"}},
      {"a polyface mesh: its faces' edges, an edge from a negative index not shown",
       {"POLYLINE 70=64 71=4 72=1", "VERTEX 10=0 20=0 70=192", "VERTEX 10=10 20=0 70=192", "VERTEX 10=10 20=10 70=192",
        "VERTEX 10=0 20=10 70=192", "VERTEX 70=128 71=1 72=2 73=-3 74=4", "SEQEND"},
       {"LINE 10=0 20=0 11=10 21=0", "LINE 10=10 20=0 11=10 21=10", "LINE 10=0 20=10 11=0 21=0"}},
      {"a 2 x 3 polygon mesh: its rows and columns",
       {"POLYLINE 70=16 71=2 72=3", "VERTEX 10=0 20=0 70=64", "VERTEX 10=5 20=0 70=64", "VERTEX 10=10 20=0 70=64",
        "VERTEX 10=0 20=10 70=64", "VERTEX 10=5 20=10 70=64", "VERTEX 10=10 20=10 70=64", "SEQEND"},
       {"LWPOLYLINE 90=3 10=0 20=0 10=5 20=0 10=10 20=0", "LWPOLYLINE 90=3 10=0 20=10 10=5 20=10 10=10 20=10",
        "LINE 10=0 20=0 11=0 21=10", "LINE 10=5 20=0 11=5 21=10", "LINE 10=10 20=0 11=10 21=10"}},
      {"a smoothed polygon mesh: its surface's vertices, M x N as its densities say, not its control net",
       {"POLYLINE 70=20 71=2 72=2 73=2 74=3 75=6", "VERTEX 10=-4 20=-4 70=80", "VERTEX 10=14 20=-4 70=80",
        "VERTEX 10=-4 20=14 70=80", "VERTEX 10=14 20=14 70=80", "VERTEX 10=0 20=0 70=64", "VERTEX 10=5 20=0 70=64",
        "VERTEX 10=10 20=0 70=64", "VERTEX 10=0 20=10 70=64", "VERTEX 10=5 20=10 70=64", "VERTEX 10=10 20=10 70=64",
        "SEQEND"},
       {"LWPOLYLINE 90=3 10=0 20=0 10=5 20=0 10=10 20=0", "LWPOLYLINE 90=3 10=0 20=10 10=5 20=10 10=10 20=10",
        "LINE 10=0 20=0 11=0 21=10", "LINE 10=5 20=0 11=5 21=10", "LINE 10=10 20=0 11=10 21=10"}},
      {"a smoothed polygon mesh without its surface's vertices: its control net",
       {"POLYLINE 70=20 71=2 72=3 73=6 74=6 75=6", "VERTEX 10=0 20=0 70=80", "VERTEX 10=5 20=0 70=80",
        "VERTEX 10=10 20=0 70=80", "VERTEX 10=0 20=10 70=80", "VERTEX 10=5 20=10 70=80", "VERTEX 10=10 20=10 70=80",
        "SEQEND"},
       {"LWPOLYLINE 90=3 10=0 20=0 10=5 20=0 10=10 20=0", "LWPOLYLINE 90=3 10=0 20=10 10=5 20=10 10=10 20=10",
        "LINE 10=0 20=0 11=0 21=10", "LINE 10=5 20=0 11=5 21=10", "LINE 10=10 20=0 11=10 21=10"}},
      {"a closed spline through fit points: the same with its first point again at the end",
       {"SPLINE 70=11 71=3 74=4 11=0 21=0 31=0 11=10 21=0 31=0 11=12 21=8 31=0 11=1 21=9 31=0"},
       {"SPLINE 70=11 71=3 74=5 11=0 21=0 31=0 11=10 21=0 31=0 11=12 21=8 31=0 11=1 21=9 31=0 11=0 21=0 31=0"}},
      {"a closed spline through fit points that is not periodic: an open one through the first again",
       {"SPLINE 70=9 71=3 74=4 11=0 21=0 31=0 11=10 21=0 31=0 11=12 21=8 31=0 11=1 21=9 31=0"},
       {"SPLINE 70=8 71=3 74=5 11=0 21=0 31=0 11=10 21=0 31=0 11=12 21=8 31=0 11=1 21=9 31=0 11=0 21=0 31=0"}},
      {"a spline of degree 1 as the polyline of its control points",
       {"SPLINE 70=8 71=1 72=5 73=3 40=0 40=0 40=1 40=2 40=2 10=0 20=0 30=0 10=10 20=0 30=0 10=10 20=10 30=0"},
       {"LWPOLYLINE 90=3 10=0 20=0 10=10 20=0 10=10 20=10"}},
      {"a spline through two fit points as a line",
       {"SPLINE 71=3 74=2 11=0 21=0 31=0 11=10 21=5 31=0"},
       {"LINE 10=0 20=0 11=10 21=5"}},
      {"a hatch's polyline path as an LWPOLYLINE",
       {"HATCH 10=0 20=0 30=2 2=SOLID 70=1 71=0 91=1 92=2 72=1 73=1 93=3 10=0 20=0 42=0 10=10 20=0 42=1 10=10 20=10 "
        "42=0 97=0 75=0 76=1 98=0"},
       {"LWPOLYLINE 90=3 70=1 38=2 10=0 20=0 10=10 20=0 42=1 10=10 20=10"}},
      {"a hatch's line and arc edges as lines and arcs, a clockwise arc's angles mirrored",
       {"HATCH 10=0 20=0 30=0 2=SOLID 70=1 71=0 91=1 92=1 93=3 72=1 10=0 20=0 11=10 21=0 72=2 10=10 20=5 40=5 50=270 "
        "51=90 73=1 72=2 10=0 20=5 40=5 50=90 51=270 73=0 97=0 75=0 76=1 98=0"},
       {"LINE 10=0 20=0 11=10 21=0", "ARC 10=10 20=5 40=5 50=270 51=90", "ARC 10=0 20=5 40=5 50=90 51=270"}},
      {"a hatch's elliptic edge as an ellipse",
       {"HATCH 10=0 20=0 30=0 2=SOLID 70=1 71=0 91=1 92=1 93=1 72=3 10=1 20=2 11=4 21=0 40=0.5 50=0 51=360 73=1 97=0 "
        "75=0 76=1 98=0"},
       {"ELLIPSE 10=1 20=2 30=0 11=4 21=0 31=0 40=0.5 41=0 42=6.283185307179586"}},
      {"two hatch paths as two polylines",
       {"HATCH 10=0 20=0 30=0 2=X 70=0 71=0 91=2 92=2 72=0 73=1 93=3 10=0 20=0 10=10 20=0 10=10 20=10 97=0 92=2 72=0 "
        "73=0 93=2 10=1 20=1 10=2 20=1 97=0 75=0 76=1 52=0 41=1 77=0 78=1 53=45 43=0 44=0 45=-1 46=1 79=0 98=0"},
       {"LWPOLYLINE 90=3 70=1 10=0 20=0 10=10 20=0 10=10 20=10", "LINE 10=1 20=1 11=2 21=1"}},
      {"an INSERT of extrusion -Z: its point and its block in that object system",
       {"INSERT 2=SEG 10=5 20=0 210=0 220=0 230=-1"},
       {"LINE 10=-6 20=0 11=-7 21=0"},
       {{"BLOCK 2=SEG", {"LINE 10=1 20=0 11=2 21=0"}}}},
      {"an ATTDEF in the model space draws its tag",
       {"ATTDEF 10=0 20=0 40=2 1=VALUE 3=PROMPT 2=TAG 70=0", "POINT 10=-1 20=-1"},
       {"TEXT 10=0 20=0 40=2 1=TAG", "POINT 10=-1 20=-1"}},
      {"an ATTRIB of an INSERT stands where it is, not moved with the block",
       {"INSERT 2=DOT 10=100 20=100 41=5 66=1", "ATTRIB 10=0 20=0 40=2 1=AB 2=TAG 70=0 74=0", "SEQEND"},
       {"POINT 10=100 20=100", "TEXT 10=0 20=0 40=2 1=AB"},
       {{"BLOCK 2=DOT", {"POINT 10=0 20=0"}}}},
      {"MTEXT: groups 3 then 1 make one value",
       {"MTEXT 10=0 20=0 40=2 71=1 3=HELLO_ 1=WORLD"},
       {"MTEXT 10=0 20=0 40=2 71=1 1=HELLO_WORLD"}},
      {"TEXT of extrusion -Z: its plane's X runs the other way",
       {"TEXT 10=-5 20=0 40=2 1=AB 210=0 220=0 230=-1"},
       {"TEXT 10=5 20=0 40=2 1=AB 71=2"}},
      {"MTEXT of extrusion -Z: the insertion point in world coordinates, the text mirrored",
       {"MTEXT 10=5 20=0 40=2 71=7 1=AB 210=0 220=0 230=-1", "POINT 10=0 20=0"},
       {"MTEXT 10=-5 20=0 40=2 71=7 1=AB", "POINT 10=0 20=0"},
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const EntitySlide slide = DrawDxf(Drawing(c.Entities, {}, c.Blocks));
    const EntitySlide same = DrawDxf(Drawing(c.Same, {}, c.Blocks));
    ASSERT_TRUE(Whole(slide));
    ASSERT_TRUE(Whole(same));
    EXPECT_EQ(slide.Result.NotDrawn, 0u);
    EXPECT_GT(slide.Segments.size(), 0u);
    std::vector<Segment> a = slide.Segments, b = same.Segments;
    if (c.Mirrored)
      for (Segment& v : b) v = SegmentOf(v.Color, kEntityHighX - v.X1, v.Y1, kEntityHighX - v.X2, v.Y2);
    const auto less = [](const Segment& x, const Segment& y) {
      return std::tie(x.Color, x.X1, x.Y1, x.X2, x.Y2) < std::tie(y.Color, y.X1, y.Y1, y.X2, y.Y2);
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    EXPECT_EQ(a, b);
  }
}

// Texts whose plane is not the plan view's are not drawn, and counted.
TEST(EntityKinds, TextOffThePlanView) {
  for (const char* text : {"TEXT 10=0 20=0 40=2 1=AB 210=1 220=0 230=0",
                           "MTEXT 10=0 20=0 40=2 1=AB 210=0 220=0.1 230=1", "INSERT 2=T 10=0 20=0"}) {
    const EntitySlide slide = DrawDxf(Drawing({"LINE 10=0 20=0 11=10 21=0", std::string(text)}, {},
                                              {{"BLOCK 2=T", {"TEXT 10=0 20=0 40=2 1=AB 210=0 220=1 230=0"}}}));
    ASSERT_TRUE(Whole(slide));
    EXPECT_EQ(slide.Result.NotDrawn, 1u) << text;
    EXPECT_EQ(slide.Segments, std::vector<Segment>{SegmentOf(7, 40, 1500, 3959, 1500)}) << text;
  }
}

// Line ends and the pieces the file is read in change nothing: CR LF, LF, and lines across the pieces' borders.
TEST(EntityBadInput, LineEndsAndPieces) {
  std::vector<std::string> entities;
  for (int i = 0; i < 3000; ++i)
    entities.push_back("LINE 10=" + std::to_string(i) + ".123456789 20=0 11=" + std::to_string(i) +
                       " 21=" + std::to_string(i % 17) + ".5 999=a_comment_that_makes_the_file_longer");
  const std::string lf = Drawing(entities);
  ASSERT_GT(lf.size(), 3 * kGroupPieceSize);
  std::string crlf;
  for (const char c : lf) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  const EntitySlide a = DrawDxf(lf);
  const EntitySlide b = DrawDxf(crlf);
  ASSERT_TRUE(Whole(a));
  ASSERT_TRUE(Whole(b));
  EXPECT_EQ(a.Result.Vectors, 3000u);
  EXPECT_EQ(a.Bytes, b.Bytes);
}

// The distance from p to the closest of the samples' chords.
double DistanceToPolyline(Vec2 p, const std::vector<Vec2>& samples) {
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const Vec2 ab = samples[i + 1] - samples[i];
    const double squared = Dot(ab, ab);
    const double t = squared > 0 ? std::clamp(Dot(p - samples[i], ab) / squared, 0.0, 1.0) : 0.0;
    best = std::min(best, Length(p - (samples[i] + t * ab)));
  }
  return best;
}

// Curves: every point of every vector within 1 dot of the true curve, the curve covered end to end.
TEST(EntityCurves, WithinOneDot) {
  constexpr double kPi = 3.14159265358979323846;
  struct Case {
    const char* Name;
    std::vector<std::string> Entities;
    std::vector<Block> Blocks;
    std::function<Vec2(double)> Curve;  // in world units, t from 0 to 1
  };
  const Block circle{"BLOCK 2=C", {"CIRCLE 10=0 20=0 40=1"}};
  const Case cases[] = {
      {"a circle",
       {"CIRCLE 10=3 20=4 40=2"},
       {},
       [](double t) {
         return Vec2{3 + 2 * std::cos(2 * kPi * t), 4 + 2 * std::sin(2 * kPi * t)};
       }},
      {"an arc from 30 to 300 degrees, both ends exact",
       {"ARC 10=0 20=0 40=5 50=30 51=300", "POINT 10=-5 20=-5", "POINT 10=5 20=5"},
       {},
       [](double t) {
         const double a = (30 + 270 * t) * kPi / 180;
         return Vec2{5 * std::cos(a), 5 * std::sin(a)};
       }},
      {"an arc through 0 degrees",
       {"ARC 10=0 20=0 40=5 50=300 51=30", "POINT 10=-5 20=-5", "POINT 10=5 20=5"},
       {},
       [](double t) {
         const double a = (300 + 90 * t) * kPi / 180;
         return Vec2{5 * std::cos(a), 5 * std::sin(a)};
       }},
      {"a circle scaled 4 by 1 in a block: an ellipse",
       {"INSERT 2=C 41=4 42=1"},
       {circle},
       [](double t) {
         return Vec2{4 * std::cos(2 * kPi * t), std::sin(2 * kPi * t)};
       }},
      {"a circle on a tilted plane: an ellipse",
       {"CIRCLE 10=0 20=0 40=1 210=0.6 220=0 230=0.8"},
       {},
       [](double t) {
         // The object's x axis is (0.8, 0, -0.6), its y axis (0, 1, 0).
         return Vec2{0.8 * std::cos(2 * kPi * t), std::sin(2 * kPi * t)};
       }},
      {"a partial ellipse",
       {"ELLIPSE 10=1 20=1 11=3 21=0 40=0.5 41=0 42=3.14159265358979", "POINT 10=-2 20=-1"},
       {},
       [](double t) {
         return Vec2{1 + 3 * std::cos(kPi * t), 1 + 1.5 * std::sin(kPi * t)};
       }},
      {"a bulge of a half circle, clockwise",
       {"LWPOLYLINE 90=2 10=0 20=0 42=-1 10=10 20=0", "POINT 10=0 20=-10"},
       {},
       [](double t) {
         return Vec2{5 - 5 * std::cos(kPi * t), 5 * std::sin(kPi * t)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const EntitySlide slide = DrawDxf(Drawing(c.Entities, {}, c.Blocks));
    ASSERT_TRUE(Whole(slide));
    ASSERT_EQ(slide.Result.NotDrawn, 0u);
    // The view of the curve and the points: the exact box, as the drawn points lie within a fraction of a dot.
    std::vector<Vec2> samples;
    Box2 box;
    for (int i = 0; i <= 4000; ++i) {
      samples.push_back(c.Curve(i / 4000.0));
      box.Add(samples.back());
    }
    for (const std::string& entity : c.Entities) {
      if (entity.rfind("POINT", 0) != 0) continue;
      double x = 0, y = 0;
      std::sscanf(entity.c_str(), "POINT 10=%lf 20=%lf", &x, &y);
      box.Add(Vec2{x, y});
    }
    const double s = std::min(3919 / (box.MaxX - box.MinX), 2919 / (box.MaxY - box.MinY));
    const Vec2 center{(box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2};
    for (Vec2& p : samples) p = Vec2{1999.5 + s * (p.X - center.X), 1499.5 + s * (p.Y - center.Y)};
    int curveVectors = 0;
    for (const Segment& v : slide.Segments) {
      if (v.X1 == v.X2 && v.Y1 == v.Y2) continue;  // the points that widen the view
      ++curveVectors;
      for (int k = 0; k <= 8; ++k) {
        const Vec2 p{v.X1 + (v.X2 - v.X1) * k / 8.0, v.Y1 + (v.Y2 - v.Y1) * k / 8.0};
        ASSERT_LE(DistanceToPolyline(p, samples), 1.0) << "at " << p.X << ", " << p.Y;
      }
    }
    EXPECT_GT(curveVectors, 8);
    // Every part of the curve has a vector near it.
    for (std::size_t i = 0; i < samples.size(); i += 40) {
      double best = INFINITY;
      for (const Segment& v : slide.Segments)
        best = std::min(best,
                        DistanceToPolyline(samples[i], {Vec2{1.0 * v.X1, 1.0 * v.Y1}, Vec2{1.0 * v.X2, 1.0 * v.Y2}}));
      ASSERT_LE(best, 1.0) << "sample " << i;
    }
  }
}

// The records of the slide: colour only where it changes, and each vector in the shortest record that holds it.
TEST(EntityRecords, ShortestRecords) {
  struct Vector {
    int X1, Y1, X2, Y2, Color;
  };
  struct Case {
    const char* Name;
    std::vector<Vector> Vectors;
    fixtures::Bytes Records;  // after the header, before the end record
  };
  const Case cases[] = {
      {"one vector: its end is the from-point",
       {{100, 200, 300, 400, 7}},
       {7, 0xFF, 0x2C, 0x01, 0x90, 0x01, 100, 0, 200, 0}},
      {"a polyline: common endpoints",
       {{100, 200, 300, 400, 7}, {300, 400, 310, 380, 7}, {310, 380, 183, 507, 7}},
       {7, 0xFF, 0x2C, 0x01, 0x90, 0x01, 100, 0, 200, 0, 10, 0xFE, 0xEC, 0x81, 0xFE, 0x7F}},
      {"a vector given backwards still joins",
       {{100, 200, 300, 400, 7}, {310, 380, 300, 400, 7}},
       {7, 0xFF, 0x2C, 0x01, 0x90, 0x01, 100, 0, 200, 0, 10, 0xFE, 0xEC}},
      {"an offset of 128 is too far for a common endpoint",
       {{100, 200, 300, 400, 7}, {300, 400, 428, 400, 7}},
       {7, 0xFF, 0x2C, 0x01, 0x90, 0x01, 100, 0, 200, 0, 0xAC, 0x01, 0x90, 0x01, 0x2C, 0x01, 0x90, 0x01}},
      {"a vector near the last point: an offset vector",
       {{100, 200, 300, 400, 7}, {310, 410, 290, 390, 7}},
       {7, 0xFF, 0x2C, 0x01, 0x90, 0x01, 100, 0, 200, 0, 0xF6, 0xFB, 0xF6, 10, 10}},
      {"a new colour: its record, then the vector joins",
       {{100, 200, 300, 400, 7}, {300, 400, 301, 401, 1}},
       {7, 0xFF, 0x2C, 0x01, 0x90, 0x01, 100, 0, 200, 0, 1, 0xFF, 1, 0xFE, 1}},
      {"the same colour again: no record",
       {{0, 0, 0, 0, 3}, {1000, 0, 1000, 0, 3}},
       {3, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0, 0, 0xE8, 0x03, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fixtures::Bytes bytes;
    class Sink final : public SlideSink {
     public:
      explicit Sink(fixtures::Bytes* bytes) : bytes_(bytes) {}
      Error Begin(Location) override { return kOk; }
      Error Write(const std::uint8_t* data, std::size_t size, Location) override {
        bytes_->insert(bytes_->end(), data, data + size);
        return kOk;
      }
      Error Commit(Location) override { return kOk; }

     private:
      fixtures::Bytes* bytes_;
    } sink(&bytes);
    SlideDotVectors out(sink);
    ASSERT_FALSE(out.Begin(DotFrame{3999, 2999, 13333333}));
    std::vector<Segment> expected;
    for (const Vector& v : c.Vectors) {
      ASSERT_FALSE(out.Vector(static_cast<std::uint16_t>(v.X1), static_cast<std::uint16_t>(v.Y1),
                              static_cast<std::uint16_t>(v.X2), static_cast<std::uint16_t>(v.Y2),
                              static_cast<std::uint8_t>(v.Color)));
      expected.push_back(SegmentOf(v.Color, v.X1, v.Y1, v.X2, v.Y2));
    }
    ASSERT_FALSE(out.Finish());
    ASSERT_EQ(bytes.size(), 31 + c.Records.size() + 2);
    EXPECT_EQ(fixtures::Bytes(bytes.begin() + 31, bytes.end() - 2), c.Records);
    std::string why;
    const auto parsed = fixtures::ParseSlideRecords(bytes, &why);
    ASSERT_TRUE(parsed) << why;
    EXPECT_EQ(fixtures::SegmentsOf(*parsed), expected);
    if (fixtures::HaveSldtoppm()) {
      EXPECT_EQ(fixtures::SldtoppmSegments(bytes), expected);
    }
  }
}

// A failed read of the drawing or write of the slide ends the drawing with that error, whichever call it is.
TEST(EntityBadInput, FailedCallsAreReported) {
  std::vector<std::string> entities;
  for (int i = 0; i < 6000; ++i)
    entities.push_back("LINE 10=" + std::to_string(i) + " 20=0 11=0 21=" + std::to_string(i));
  const std::string dxf = Drawing(entities);
  ASSERT_GT(dxf.size(), 2 * kGroupPieceSize);
  class Sink final : public SlideSink {
   public:
    explicit Sink(int failAt) : failAt_(failAt) {}
    Error Begin(Location) override { return kOk; }
    Error Write(const std::uint8_t*, std::size_t, Location where) override {
      return ++writes_ == failAt_ ? Error{kErrorShortWrite, where} : kOk;
    }
    Error Commit(Location) override { return kOk; }
    int Writes() const { return writes_; }

   private:
    int failAt_;
    int writes_ = 0;
  };
  const auto run = [&dxf](long failCall, int failWrite, int* writes) {
    MemoryPlatform platform;
    platform.AddFile("drawing.dxf", fixtures::Bytes(dxf.begin(), dxf.end()));
    DrawingReader drawing;
    EXPECT_FALSE(OpenDrawing(platform, drawing, "drawing.dxf", Location{}, Location{}));
    platform.FailCall = failCall == 0 ? 0 : platform.Calls + failCall;
    platform.FailError = kErrorShortRead;
    Sink sink(failWrite);
    SlideDotVectors out(sink);
    EntityDrawingResult result;
    const Error error = DrawEntities(platform, drawing, NearestColorNumber, out, &result);
    if (writes != nullptr) *writes = sink.Writes();
    return error;
  };
  int writes = 0;
  ASSERT_FALSE(run(0, 0, &writes));
  ASSERT_GT(writes, 3);
  for (long call = 1; call <= 4; ++call) {
    const Error error = run(call, 0, nullptr);
    EXPECT_EQ(error.Number, kErrorShortRead) << "read call " << call;
  }
  for (int write = 1; write <= writes; ++write) {
    const Error error = run(0, write, nullptr);
    EXPECT_EQ(error.Number, kErrorShortWrite) << "write " << write;
  }
}

// A file cut anywhere draws what came before the cut, and every slide is whole.
TEST(EntityBadInput, CutAnywhere) {
  const std::string dxf = Drawing(
      {"LINE 10=0 20=0 11=10 21=0", "INSERT 2=UNIT 10=0 20=0 41=2", "LWPOLYLINE 90=2 10=0 20=0 42=1 10=5 20=5",
       "POLYLINE 70=1 10=0 20=0 30=0", "VERTEX 10=1 20=1", "VERTEX 10=2 20=1 42=0.5", "SEQEND",
       "CIRCLE 10=1 20=1 40=1"},
      {"LAYER 2=L 62=3"}, {{"BLOCK 2=UNIT 10=1 20=1", {"LINE 10=1 20=1 11=2 21=1", "ARC 10=0 20=0 40=1 50=0 51=90"}}});
  const EntitySlide whole = DrawDxf(dxf);
  ASSERT_TRUE(Whole(whole));
  EXPECT_EQ(whole.Result.NotDrawn, 0u);
  for (std::size_t size = 0; size < dxf.size(); ++size) {
    const EntitySlide cut = DrawDxf(dxf.substr(0, size));
    ASSERT_TRUE(Whole(cut)) << "cut at " << size;
    ASSERT_LE(cut.Result.Vectors, whole.Result.Vectors + 64) << "cut at " << size;
  }
}

// Bytes that are no DXF at all, and groups out of place: a whole slide, never a fault.
TEST(EntityBadInput, NoiseAndGroupsOutOfPlace) {
  std::string noise;
  for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>((i * 7919) % 251));
  const std::string inputs[] = {
      noise,
      "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n" + noise,
      "0\nSECTION\n2\nENTITIES\n0\nVERTEX\n10\n1\n0\nSEQEND\n0\nATTRIB\n10\n1\n0\nENDSEC\n0\nEOF\n",
      "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n10\r\n0\r\n20\r\n0\r\n11\r\n1\r\n21\r\n0\r\n0\r\nENDSEC\r\n",
      "0\nSECTION\n2\nBLOCKS\n0\nLINE\n10\n1\n0\nENDBLK\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n"
      "2\n\n0\nENDSEC\n",
      "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n42\n1\n20\n1\n0\nPOLYLINE\n70\n64\n0\nVERTEX\n70\n128\n71\n-9\n72\n"
      "99999\n0\nSEQEND\n0\nPOLYLINE\n70\n16\n71\n1000000\n72\n1000000\n0\nVERTEX\n70\n64\n0\nSEQEND\n0\nENDSEC\n",
  };
  for (const std::string& input : inputs) {
    const EntitySlide slide = DrawDxf(input);
    EXPECT_TRUE(Whole(slide));
  }
}

// Real drawings, where they are beside the checkout: a whole slide for every one, which sldtoppm reads as written.
TEST(EntityRealDrawings, SharedDrawings) {
  const std::filesystem::path folder = std::filesystem::path(DWG2SLD_SOURCE_DIR) / ".." / "shared" / "entities";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no " << folder;
  int drawn = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".dxf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string dxf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const EntitySlide slide = DrawDxf(dxf);
    ASSERT_TRUE(Whole(slide));
    EXPECT_GT(slide.Result.Vectors, 0u);
    if (fixtures::HaveSldtoppm()) {
      EXPECT_EQ(fixtures::SldtoppmSegments(slide.Bytes), slide.Segments);
    }
    ++drawn;
  }
  EXPECT_GT(drawn, 0);
}

// The symbol drawings of Debian's librecad-data, as its package lists them.
std::vector<std::string> LibrecadSymbols() {
  std::vector<std::string> names;
  FILE* list = popen("dpkg -L librecad-data 2>/dev/null", "r");
  if (list == nullptr) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (name.size() > 4 && (name.ends_with(".dxf") || name.ends_with(".DXF"))) names.push_back(name);
  }
  pclose(list);
  return names;
}

TEST(EntityRealDrawings, LibrecadSymbols) {
  const std::vector<std::string> names = LibrecadSymbols();
  if (names.empty()) GTEST_SKIP() << "librecad-data is not installed";
  int drawn = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::ifstream in(name, std::ios::binary);
    const std::string dxf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Whole(DrawDxf(dxf)));
    ++drawn;
  }
  EXPECT_GT(drawn, 1000);
}

}  // namespace
}  // namespace dwg2sld
