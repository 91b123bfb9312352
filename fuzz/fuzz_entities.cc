// Fuzz target: a DXF drawing's entities drawn in-process from the input's bytes into a slide in memory; the slide
// must be whole, its vectors as many as counted and within the bound.
#include <cstdint>
#include <cstdio>
#include <string>

#include "entities/draw_entities.h"
#include "tests/support/entity_slides.h"

namespace {

void Check(bool holds, const char* what, const std::string& detail = std::string()) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_entities: %s %s\n", what, detail.c_str());
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const dwg2sld::fixtures::EntitySlide slide =
      dwg2sld::fixtures::DrawDxf(std::string(reinterpret_cast<const char*>(data), size));
  Check(!slide.Failure, "the drawing failed", std::to_string(slide.Failure.Number));
  Check(slide.Parsed.has_value(), "the slide is not whole:", slide.Why);
  Check(slide.Result.Vectors == slide.Parsed->Vectors.size(), "vectors counted are not those written");
  Check(slide.Result.Vectors <= dwg2sld::kMaxEntityVectors, "more vectors than the bound");
  Check(slide.Result.Vectors > 0 || slide.Bytes.size() == 33, "no vectors but not the blank slide");
  return 0;
}
