// Writes the bundled example drawings: house.dwg, and house_rle.dwg with the same picture run-length encoded.
#include <cstdio>
#include <string>

#include "tests/support/drawing_builder.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  for (const bool rle : {false, true}) {
    const std::string name = folder + (rle ? "/house_rle.dwg" : "/house.dwg");
    const dwg2sld::fixtures::Bytes bytes = dwg2sld::fixtures::ExampleHouse(rle);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
