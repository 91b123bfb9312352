// Runs a fuzz target's entry over the files and folders named on the command line, without libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Main hands the bytes of each input to the linked target through RunFile, in argument order; a
// folder argument is searched at every depth for regular files. A file that cannot be opened is
// reported and counted, and the run goes on to the next one. The exit status is 1 if there was
// such a file or if nothing was replayed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int failures = 0;
  long inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
      // The order of directory iteration is unspecified, so sorting makes repeated runs over the
      // same folder replay in the same order.
      std::sort(files.begin(), files.end());
      for (const auto& file : files) failures += RunFile(file), ++inputs;
    } else {
      failures += RunFile(path);
      ++inputs;
    }
  }
  std::printf("%ld inputs replayed\n", inputs);
  if (inputs == 0) {
    std::fprintf(stderr, "no inputs\n");
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
