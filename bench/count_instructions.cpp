// One conversion of a named benchmark drawing on the in-memory platform, for counting its instructions under
// callgrind (the script toggles collection on around RunConverter or ExtractRuns).
#include <cstdio>
#include <string>
#include <vector>

#include "bench/canvases.h"
#include "driver/driver.h"
#include "platform/memory_platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: count_instructions DRAWING\n", stderr);
    return 2;
  }
  const dwg2sld::bench::BenchDrawing drawing = dwg2sld::bench::FindBenchDrawing(argv[1]);
  if (drawing.Drawing.empty()) {
    std::fprintf(stderr, "no benchmark drawing named %s\n", argv[1]);
    return 2;
  }
  dwg2sld::MemoryPlatform platform;
  platform.AddFile("drawing.dwg", drawing.Drawing);
  const std::vector<std::string> arguments = {"drawing.dwg", "drawing.sld"};
  const int status = dwg2sld::RunConverter(platform, arguments);
  const std::size_t slideSize = platform.Files["drawing.sld"].Bytes.size();
  std::printf("%s %d %zu %d\n", drawing.Name.c_str(), drawing.Width * drawing.Height, (slideSize - 33) / 10, status);
  return status;
}
