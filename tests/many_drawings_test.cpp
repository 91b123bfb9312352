// A thousand drawings of every kind through one platform object, one after another: each run ends exactly as the
// same run on a fresh platform does, so that nothing of one drawing reaches the next.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "platform/posix_platform.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/process_harness.h"
#include "tests/support/sample_drawings.h"

namespace dwg2sld {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

constexpr std::size_t kRuns = 1000;
const std::string kDrawingName = "house.dwg";
const std::string kSlideName = "HOUSE.sld";
const std::string kSpecialSlideName = "pipe.sld";
const CalendarTime kOlderTime{2020, 5, 6, 7, 8, 9, 0};

// One kind of run: the drawing (none: it is missing), what stands at the slide's name before it, the options, and
// whether the slide is to be written into a special file, named as the second argument: a FIFO, not a device, so
// that a converter that took it for a plain file could replace nothing of the system's.
struct Kind {
  const char* Name;
  std::optional<Bytes> Drawing;
  std::optional<Bytes> OlderSlide = std::nullopt;
  std::vector<std::string> Options = {};
  bool SpecialSlide = false;

  std::string SlideName() const { return SpecialSlide ? kSpecialSlideName : kSlideName; }
  std::vector<std::string> Arguments() const {
    std::vector<std::string> arguments = Options;
    arguments.push_back(kDrawingName);
    if (SpecialSlide) arguments.push_back(kSpecialSlideName);
    return arguments;
  }
};

// What a run leaves: its status and transcript, the bytes of the slide (those of a plain file at its name, with
// the minute of its time, the release stamp, or those written into the special file), and every name there is.
struct Outcome {
  int Status = -1;
  std::string Transcript;
  std::optional<Bytes> Slide;
  int SlideMinute = -1;
  std::vector<std::string> Names;
};

void ExpectSameOutcome(const Outcome& got, const Outcome& fresh) {
  EXPECT_EQ(got.Status, fresh.Status);
  EXPECT_EQ(got.Transcript, fresh.Transcript);
  EXPECT_EQ(got.Slide.has_value(), fresh.Slide.has_value());
  if (got.Slide && fresh.Slide) {
    EXPECT_TRUE(*got.Slide == *fresh.Slide) << "the slides differ";
  }
  EXPECT_EQ(got.SlideMinute, fresh.SlideMinute);
  EXPECT_EQ(got.Names, fresh.Names);
}

std::vector<Kind> Kinds() {
  const Bytes older = {'o', 'l', 'd', 'e', 'r', ' ', 's', 'l', 'i', 'd', 'e'};
  const std::vector<std::string> all = {"--all-releases"};
  return {
      {"house", fixtures::ExampleHouse(false)},
      {"house_rle", fixtures::ExampleHouse(true)},
      {"house_over_older_slide", fixtures::ExampleHouse(false), older},
      {"house_into_a_special_file", fixtures::ExampleHouse(true), std::nullopt, {}, true},
      {"checkerboard", fixtures::Checkerboard()},
      {"unknown_release_blank", fixtures::UnknownReleaseDrawing()},
      {"r12_blank_over_older_slide", fixtures::DrawingWithBitmap(fixtures::SmallBitmap(), "AC1009"), older},
      {"no_bitmap_blank", fixtures::NoBitmapDrawing()},
      {"declined_preview_blank", fixtures::DeclinedDrawing()},
      {"bit_count_4_no_slide", fixtures::FourBitDrawing()},
      {"bit_count_4_older_slide", fixtures::FourBitDrawing(), older},
      {"house_over_a_drawing", fixtures::ExampleHouse(false), fixtures::ExampleHouse(true)},
      {"truecolor_all_releases", fixtures::TruecolorDrawing(), std::nullopt, all},
      {"large_preview_all_releases", fixtures::LargeDrawing(), older, all},
      {"two_bitmaps_all_releases", fixtures::TwoBitmapDrawing(), std::nullopt, all},
      {"bit_count_4_blank_all_releases", fixtures::FourBitDrawing(), std::nullopt, all},
      {"png_all_releases", fixtures::DrawingWithPng(fixtures::PngLineDrawing(24, 18)), older, all},
      {"missing_drawing", std::nullopt, older},
  };
}

// The kinds in a fixed shuffled order, each about as often as the others, so that every kind follows many others.
std::vector<std::size_t> RunOrder(std::size_t kinds) {
  std::vector<std::size_t> order(kRuns);
  for (std::size_t i = 0; i < kRuns; ++i) order[i] = i % kinds;
  std::mt19937 random(20261225);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

// The files of a run in memory, as they stand before it: only what the kind names.
void PrepareInMemory(MemoryPlatform& platform, const Kind& kind) {
  platform.Files.clear();
  if (kind.Drawing) platform.AddFile(kDrawingName, *kind.Drawing);
  if (kind.OlderSlide) platform.AddFile(kind.SlideName(), *kind.OlderSlide).Time = kOlderTime;
  if (kind.SpecialSlide) platform.AddFile(kSpecialSlideName, {}).Regular = false;
}

Outcome RunInMemory(MemoryPlatform& platform, const Kind& kind) {
  PrepareInMemory(platform, kind);
  const std::size_t before = platform.Console.size();
  Outcome outcome;
  outcome.Status = RunConverter(platform, kind.Arguments());
  outcome.Transcript = platform.Console.substr(before);
  const auto slide = platform.Files.find(kind.SlideName());
  if (slide != platform.Files.end()) {
    outcome.Slide = slide->second.Bytes;
    if (slide->second.Regular) outcome.SlideMinute = slide->second.Time.Minute;
  }
  for (const auto& [name, file] : platform.Files) outcome.Names.push_back(name);
  return outcome;
}

TEST(ManyDrawings, OneMemoryPlatformEndsEachRunAsAFreshOne) {
  const std::vector<Kind> kinds = Kinds();
  std::vector<Outcome> fresh;
  for (const Kind& kind : kinds) {
    MemoryPlatform platform;
    fresh.push_back(RunInMemory(platform, kind));
  }
  MemoryPlatform shared;
  const std::vector<std::size_t> order = RunOrder(kinds.size());
  for (std::size_t run = 0; run < order.size() && !testing::Test::HasFailure(); ++run) {
    const Kind& kind = kinds[order[run]];
    SCOPED_TRACE(testing::Message() << "run " << run << ": " << kind.Name);
    ExpectSameOutcome(RunInMemory(shared, kind), fresh[order[run]]);
  }
  EXPECT_TRUE(shared.Diagnostics.empty());
}

// The POSIX platform in a temporary folder that is the current folder while the test runs, with the converter's
// standard output going to a file.
class ManyDrawingsPosix : public fixtures::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    previous_ = fs::current_path();
    fs::current_path(folder_);
    transcript_ = std::tmpfile();
    ASSERT_NE(transcript_, nullptr);
  }
  void TearDown() override {
    if (transcript_ != nullptr) std::fclose(transcript_);
    fs::current_path(previous_);
    FolderTest::TearDown();
  }

  // The folder as it stands before the run: only what the kind names. A FIFO at the slide's name gets a reader
  // that takes what the run writes into it; *reader is its end, or -1.
  void Prepare(const Kind& kind, int* reader) const {
    *reader = -1;
    for (const std::string& name : {kDrawingName, kSlideName, kSpecialSlideName}) fs::remove(name);
    if (kind.SpecialSlide) {
      ASSERT_EQ(mkfifo(kSpecialSlideName.c_str(), 0644), 0);
      *reader = open(kSpecialSlideName.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(*reader, 0);
    }
    if (kind.Drawing) Write(kDrawingName, *kind.Drawing);
    if (kind.OlderSlide) {
      Write(kind.SlideName(), *kind.OlderSlide);
      const std::time_t older = fixtures::Utc(2020, 5, 6, 7, 8, 9);
      fixtures::SetTimes(Path(kind.SlideName()), older, older, 0);
    }
  }

  Outcome Run(Platform& platform, const Kind& kind) {
    int reader = -1;
    Prepare(kind, &reader);
    Outcome outcome;
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int file = fileno(transcript_);
    EXPECT_EQ(ftruncate(file, 0), 0);
    EXPECT_EQ(lseek(file, 0, SEEK_SET), 0);
    dup2(file, STDOUT_FILENO);
    outcome.Status = RunConverter(platform, kind.Arguments());
    dup2(saved, STDOUT_FILENO);
    close(saved);
    const off_t size = lseek(file, 0, SEEK_CUR);
    outcome.Transcript.resize(static_cast<std::size_t>(size));
    EXPECT_EQ(pread(file, outcome.Transcript.data(), outcome.Transcript.size(), 0), size);
    struct stat status {};
    if (reader >= 0) {
      // The run has closed its end: the reader gets what it wrote, then the end of the stream.
      outcome.Slide.emplace();
      std::uint8_t block[4096];
      for (ssize_t got; (got = read(reader, block, sizeof block)) > 0;)
        outcome.Slide->insert(outcome.Slide->end(), block, block + got);
      close(reader);
    } else if (lstat(kind.SlideName().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      outcome.Slide = fixtures::ReadBytes(kind.SlideName());
      struct tm local {};
      EXPECT_NE(localtime_r(&status.st_mtime, &local), nullptr);
      outcome.SlideMinute = local.tm_min;
    }
    outcome.Names = Listing();
    return outcome;
  }

  fs::path previous_;
  std::FILE* transcript_ = nullptr;
};

TEST_F(ManyDrawingsPosix, OnePosixPlatformEndsEachRunAsAFreshOne) {
  const std::vector<Kind> kinds = Kinds();
  std::vector<Outcome> fresh;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.Name);
    PosixPlatform platform;
    fresh.push_back(Run(platform, kind));
    // The same run in memory ends alike, the bytes written into the FIFO included.
    MemoryPlatform memory;
    const Outcome inMemory = RunInMemory(memory, kind);
    EXPECT_EQ(fresh.back().Status, inMemory.Status);
    EXPECT_EQ(fresh.back().Transcript, inMemory.Transcript);
    EXPECT_TRUE(fresh.back().Slide == inMemory.Slide) << "the slides differ";
  }
  PosixPlatform shared;
  const std::vector<std::size_t> order = RunOrder(kinds.size());
  for (std::size_t run = 0; run < order.size() && !HasFailure(); ++run) {
    const Kind& kind = kinds[order[run]];
    SCOPED_TRACE(testing::Message() << "run " << run << ": " << kind.Name);
    ExpectSameOutcome(Run(shared, kind), fresh[order[run]]);
  }
}

// The kinds reach what they stand for: a conversion, a blank slide, a refusal, a failure, a drawing not found.
TEST(ManyDrawings, KindsReachTheirEnds) {
  struct End {
    const char* Kind;
    int Status;
    std::string TranscriptEnd;
  };
  const End ends[] = {
      {"house", 0, "R14 40x30\r\n"},
      {"house_into_a_special_file", 0, "R14 40x30\r\n"},
      {"checkerboard", 0, "R2000 24x18\r\n"},
      {"unknown_release_blank", 0, "HOUSE.DWG\r\n"},
      {"declined_preview_blank", 0, "R13 0x6\r\n"},
      {"bit_count_4_no_slide", 2, "Runtime error 002 at 000B:0001.\r\n"},
      {"house_over_a_drawing", 5, "slide HOUSE.sld is a drawing\r\n"},
      {"large_preview_all_releases", 0, "R2010 320x240\r\n"},
      {"png_all_releases", 0, "R2018 24x18\r\n"},
      {"missing_drawing", 0, "file house.dwg cannot be found 2\r\n"},
  };
  const std::vector<Kind> kinds = Kinds();
  for (const End& end : ends) {
    SCOPED_TRACE(end.Kind);
    const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                   [&](const Kind& candidate) { return candidate.Name == std::string(end.Kind); });
    ASSERT_NE(kind, kinds.end());
    MemoryPlatform platform;
    const Outcome outcome = RunInMemory(platform, *kind);
    EXPECT_EQ(outcome.Status, end.Status);
    EXPECT_TRUE(outcome.Transcript.ends_with(end.TranscriptEnd)) << outcome.Transcript;
  }
}

}  // namespace
}  // namespace dwg2sld
