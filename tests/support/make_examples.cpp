// Writes the bundled example drawings: house.dwg, house_rle.dwg with the same picture run-length encoded, and
// house_2018.dwg with it as the PNG picture of a drawing of release 2018, and house.dxf with it as the thumbnail of a
// DXF file of release 2000.
#include <cstdio>
#include <string>
#include <utility>

#include "tests/support/drawing_builder.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/png_builder.h"

int main(int argc, char** argv) {
  using dwg2sld::fixtures::Bytes;
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::pair<const char*, Bytes> examples[] = {
      {"/house.dwg", dwg2sld::fixtures::ExampleHouse(false)},
      {"/house_rle.dwg", dwg2sld::fixtures::ExampleHouse(true)},
      {"/house_2018.dwg", dwg2sld::fixtures::ExampleHouse2018()},
      {"/house.dxf", dwg2sld::fixtures::ExampleHouseDxf()},
  };
  for (const auto& [fileName, bytes] : examples) {
    const std::string name = folder + fileName;
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
