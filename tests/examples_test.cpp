// The bundled example drawings are exactly what the fixture builder makes, so that they can be made again.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/drawing_builder.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/png_builder.h"

namespace dwg2sld {
namespace {

TEST(Examples, MatchTheFixtureBuilder) {
  for (const bool rle : {false, true}) {
    const std::string name =
        std::string(DWG2SLD_SOURCE_DIR) + (rle ? "/examples/house_rle.dwg" : "/examples/house.dwg");
    std::ifstream in(name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    const fixtures::Bytes committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(committed, fixtures::ExampleHouse(rle)) << name << " differs: run make_examples examples";
  }
  std::ifstream later(std::string(DWG2SLD_SOURCE_DIR) + "/examples/house_2018.dwg", std::ios::binary);
  ASSERT_TRUE(later);
  const fixtures::Bytes committed{std::istreambuf_iterator<char>(later), std::istreambuf_iterator<char>()};
  EXPECT_EQ(committed, fixtures::ExampleHouse2018()) << "house_2018.dwg differs: run make_examples examples";
  std::ifstream dxf(std::string(DWG2SLD_SOURCE_DIR) + "/examples/house.dxf", std::ios::binary);
  ASSERT_TRUE(dxf);
  const fixtures::Bytes committedDxf{std::istreambuf_iterator<char>(dxf), std::istreambuf_iterator<char>()};
  EXPECT_EQ(committedDxf, fixtures::ExampleHouseDxf()) << "house.dxf differs: run make_examples examples";
}

}  // namespace
}  // namespace dwg2sld
