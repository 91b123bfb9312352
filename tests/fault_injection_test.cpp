// Every platform call of a run made to fail in turn, with each error it can have, and what the run leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "tests/support/call_failures.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/sample_drawings.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;
using Call = MemoryPlatform::Call;
using fixtures::CallName;
using fixtures::ErrorsOf;

const std::string kDrawingName = "house.dwg";
const std::string kSlideName = "HOUSE.sld";
const CalendarTime kOlderTime{2020, 5, 6, 7, 8, 9, 0};

// Forwards to a memory platform and notes how much of the transcript stood before each counted call.
class TranscriptTrace final : public Platform {
 public:
  explicit TranscriptTrace(MemoryPlatform& inner) : inner_(inner) {}
  std::vector<std::size_t> ConsoleBefore;

  ProbeResult ProbeFile(const std::string& name) override { return Note(), inner_.ProbeFile(name); }
  int OpenRead(const std::string& name, FileHandle* handle, bool readAhead) override {
    return Note(), inner_.OpenRead(name, handle, readAhead);
  }
  int OpenSlideRead(const std::string& name, FileHandle* handle) override {
    return Note(), inner_.OpenSlideRead(name, handle);
  }
  int ReadFileStart(const std::string& name, std::uint8_t* data, std::size_t size, std::size_t* got) override {
    return Note(), inner_.ReadFileStart(name, data, size, got);
  }
  int Read(FileHandle handle, std::uint8_t* data, std::size_t size) override {
    return Note(), inner_.Read(handle, data, size);
  }
  int Seek(FileHandle handle, std::int64_t offset) override { return Note(), inner_.Seek(handle, offset); }
  int Size(FileHandle handle, std::int64_t* size) override { return Note(), inner_.Size(handle, size); }
  int Close(FileHandle handle) override { return Note(), inner_.Close(handle); }
  int MakeReplaceable(FileHandle handle) override { return Note(), inner_.MakeReplaceable(handle); }
  int CreateReplacement(const std::string& name, SlideTarget target, FileHandle* handle, bool* inPlace) override {
    return Note(), inner_.CreateReplacement(name, target, handle, inPlace);
  }
  int Write(FileHandle handle, const std::uint8_t* data, std::size_t size) override {
    return Note(), inner_.Write(handle, data, size);
  }
  int CommitReplacement(FileHandle handle) override { return Note(), inner_.CommitReplacement(handle); }
  void DiscardReplacement(FileHandle handle) override { inner_.DiscardReplacement(handle); }
  int Flush(FileHandle handle) override { return Note(), inner_.Flush(handle); }
  int CopyRange(FileHandle from, std::int64_t start, std::int64_t size, FileHandle to, bool* copied) override {
    return Note(), inner_.CopyRange(from, start, size, to, copied);
  }
  int LockExclusive(const std::string& name, FileHandle* lock) override {
    return Note(), inner_.LockExclusive(name, lock);
  }
  void Unlock(FileHandle lock) override { inner_.Unlock(lock); }
  [[noreturn]] void AbandonRun(int status) override { inner_.AbandonRun(status); }
  int GetFileTime(FileHandle handle, CalendarTime* time) override { return Note(), inner_.GetFileTime(handle, time); }
  int SetFileTime(FileHandle handle, const CalendarTime& time) override {
    return Note(), inner_.SetFileTime(handle, time);
  }
  int WriteConsole(const char* text, std::size_t size) override { return Note(), inner_.WriteConsole(text, size); }
  int WriteDiagnostic(const char* text, std::size_t size) override {
    return Note(), inner_.WriteDiagnostic(text, size);
  }
  bool DiagnosticIsTerminal() override { return inner_.DiagnosticIsTerminal(); }
  int MayWrite(const std::string& name) override { return Note(), inner_.MayWrite(name); }
  int CreateScratch(const std::string& nearName, FileHandle* handle) override {
    return Note(), inner_.CreateScratch(nearName, handle);
  }
  void* Allocate(std::size_t size) override { return Note(), inner_.Allocate(size); }
  void Release(void* block) override { inner_.Release(block); }

 private:
  void Note() { ConsoleBefore.push_back(inner_.Console.size()); }
  MemoryPlatform& inner_;
};

struct Fixture {
  const char* Name;
  Bytes Drawing;
  std::optional<Bytes> OlderSlide;  // a drawing here is refused as the slide, unless the probe cannot look at it
  std::vector<std::string> Options = {};

  // The run's arguments: the options, then the drawing's name.
  std::vector<std::string> Arguments() const {
    std::vector<std::string> arguments = Options;
    arguments.push_back(kDrawingName);
    return arguments;
  }
};

std::ostream& operator<<(std::ostream& out, const Fixture& fixture) { return out << fixture.Name; }

// A later drawing's 24-bit preview of 400 x 300 pixels whose data ends in its fourth row: the decoding's block is
// taken zeroed, and the run extraction takes its working memory from the platform.
Bytes ShortTruecolorDrawing() {
  fixtures::BitmapSpec bitmap;
  bitmap.Width = 400;
  bitmap.Height = 300;
  bitmap.BitCount = 24;
  std::vector<std::vector<fixtures::Rgb>> rows(4, std::vector<fixtures::Rgb>(400, fixtures::Rgb{255, 255, 255}));
  for (std::size_t x = 0; x < 400; x += 7) rows[x % 4][x] = fixtures::Rgb{0, 0, 255};
  bitmap.Pixels = fixtures::TruecolorPixels(rows, 24);
  bitmap.Pixels.resize(bitmap.Pixels.size() - 500);
  return fixtures::DrawingWithBitmap(bitmap, "AC1018");
}

Bytes OlderSlide() { return Bytes{'o', 'l', 'd', 'e', 'r', ' ', 's', 'l', 'i', 'd', 'e'}; }

std::vector<Fixture> Fixtures() {
  return {
      {"house", fixtures::ExampleHouse(false), std::nullopt},
      {"house_rle", fixtures::ExampleHouse(true), std::nullopt},
      {"house_over_older_slide", fixtures::ExampleHouse(false), OlderSlide()},
      {"checkerboard", fixtures::Checkerboard(), std::nullopt},
      {"unknown_release_blank", fixtures::UnknownReleaseDrawing(), std::nullopt},
      {"r12_blank", fixtures::DrawingWithBitmap(fixtures::SmallBitmap(), "AC1009"), OlderSlide()},
      {"no_bitmap_blank", fixtures::NoBitmapDrawing(), std::nullopt},
      {"declined_preview_blank", fixtures::DeclinedDrawing(), std::nullopt},
      {"bit_count_4_no_slide", fixtures::FourBitDrawing(), std::nullopt},
      {"bit_count_4_older_slide", fixtures::FourBitDrawing(), OlderSlide()},
      {"house_over_a_drawing", fixtures::ExampleHouse(false), fixtures::ExampleHouse(true)},
      {"truecolor_all_releases", fixtures::TruecolorDrawing(), std::nullopt, {"--all-releases"}},
      {"short_truecolor_all_releases", ShortTruecolorDrawing(), std::nullopt, {"--all-releases"}},
      {"large_preview_all_releases", fixtures::LargeDrawing(), OlderSlide(), {"--all-releases"}},
      {"two_bitmaps_all_releases", fixtures::TwoBitmapDrawing(), std::nullopt, {"--all-releases"}},
      {"bit_count_4_blank_all_releases", fixtures::FourBitDrawing(), std::nullopt, {"--all-releases"}},
      {"png_all_releases",
       fixtures::DrawingWithPng(fixtures::PngLineDrawing(24, 18)),
       OlderSlide(),
       {"--all-releases"}},
  };
}

void Prepare(MemoryPlatform& platform, const Fixture& fixture) {
  platform.AddFile(kDrawingName, fixture.Drawing);
  if (fixture.OlderSlide) platform.AddFile(kSlideName, *fixture.OlderSlide).Time = kOlderTime;
}

std::string Report(int number, const std::string& location) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", number, location.c_str());
  return text;
}

class FaultInjection : public testing::TestWithParam<Fixture> {};

TEST_P(FaultInjection, EveryCallFailingEndsAsDocumented) {
  const Fixture& fixture = GetParam();
  MemoryPlatform clean;
  Prepare(clean, fixture);
  TranscriptTrace trace(clean);
  const int cleanStatus = RunConverter(trace, fixture.Arguments());
  const bool cleanSlide = clean.Files.count(kSlideName) != 0;
  const Bytes cleanBytes = cleanSlide ? clean.Files[kSlideName].Bytes : Bytes();
  const CalendarTime cleanTime = cleanSlide ? clean.Files[kSlideName].Time : CalendarTime{};
  ASSERT_EQ(trace.ConsoleBefore.size(), clean.CallLog.size());
  const bool cleanReported = clean.Console.find("Runtime error ") != std::string::npos;
  // Where the older slide is a drawing, a probe of the slide that fails leaves it unjudged: the run then goes on as
  // over an older slide of any other kind.
  const bool refused = clean.Console.ends_with(" is a drawing\r\n");
  MemoryPlatform unjudged;
  if (refused) {
    Prepare(unjudged, Fixture{fixture.Name, fixture.Drawing, OlderSlide(), fixture.Options});
    ASSERT_EQ(RunConverter(unjudged, fixture.Arguments()), 0);
  }
  // After the slide is in place under its name, a failure leaves the new slide; before, the older one or none.
  std::size_t committed = clean.CallLog.size() + 1;
  for (std::size_t i = 0; i < clean.CallLog.size(); ++i)
    if (clean.CallLog[i] == Call::CommitReplacement) committed = i + 1;

  std::size_t failedRuns = 0;
  for (std::size_t call = 1; call <= clean.CallLog.size(); ++call) {
    const Call kind = clean.CallLog[call - 1];
    for (const int error : ErrorsOf(kind)) {
      SCOPED_TRACE(testing::Message() << "call " << call << " " << CallName(kind) << " failing with " << error);
      MemoryPlatform platform;
      Prepare(platform, fixture);
      platform.FailCall = static_cast<long>(call);
      platform.FailError = error;
      const int status = RunConverter(platform, fixture.Arguments());
      const std::string before = clean.Console.substr(0, trace.ConsoleBefore[call - 1]);

      EXPECT_EQ(platform.Files[kDrawingName].Bytes, fixture.Drawing) << "the drawing changed";
      for (const auto& [name, file] : platform.Files)
        EXPECT_TRUE(name == kDrawingName || name == kSlideName) << "left behind: " << name;
      const auto slide = platform.Files.find(kSlideName);

      // The console text goes out in one write, with a report when there is one; a failed write is followed by
      // the report on its own.
      const long writes = std::count(platform.CallLog.begin(), platform.CallLog.end(), Call::WriteConsole);
      EXPECT_EQ(writes, kind == Call::WriteConsole ? 2 - cleanReported : 1);

      const bool inputProbe = kind == Call::ProbeFile && call == 1;
      const bool ignored = (kind == Call::ProbeFile && !inputProbe) || kind == Call::MakeReplaceable ||
                           kind == Call::GetFileTime || kind == Call::SetFileTime;
      if (inputProbe) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(platform.Console, "file " + kDrawingName + " cannot be found " + std::to_string(error) + "\r\n");
        EXPECT_EQ(platform.Files.size(), fixture.OlderSlide ? 2u : 1u);
        if (fixture.OlderSlide) {
          EXPECT_EQ(slide->second.Bytes, *fixture.OlderSlide);
        }
        continue;
      }
      if (kind == Call::ReadFileStart) {
        // A file at the slide's name whose first bytes cannot be read is kept, and nothing is written.
        EXPECT_EQ(status, kErrorAccessDenied);
        EXPECT_EQ(platform.Console, "\r\nHOUSE.DWG\r\nslide " + kSlideName + " cannot be read\r\n");
        ASSERT_NE(slide, platform.Files.end());
        EXPECT_EQ(slide->second.Bytes, *fixture.OlderSlide);
        EXPECT_EQ(std::count(platform.CallLog.begin(), platform.CallLog.end(), Call::CreateReplacement), 0);
        continue;
      }
      if (ignored && refused && kind == Call::ProbeFile) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(platform.Console, unjudged.Console);
        ASSERT_NE(slide, platform.Files.end());
        EXPECT_EQ(slide->second.Bytes, unjudged.Files[kSlideName].Bytes);
        continue;
      }
      if (ignored) {
        // The normal outcome; only a time that could not be read or set stays as it was.
        EXPECT_EQ(status, cleanStatus);
        EXPECT_EQ(platform.Console, clean.Console);
        ASSERT_EQ(slide != platform.Files.end(), cleanSlide);
        if (!cleanSlide) continue;
        EXPECT_EQ(slide->second.Bytes, cleanBytes);
        if (status == 0) {
          EXPECT_EQ(platform.OpenHandles(), 0u);
        }
        const bool timeKept = kind == Call::GetFileTime || kind == Call::SetFileTime;
        const CalendarTime unstamped = cleanBytes == fixture.OlderSlide ? kOlderTime : platform.Now;
        EXPECT_EQ(slide->second.Time.Minute, timeKept ? unstamped.Minute : cleanTime.Minute);
        continue;
      }
      if (cleanReported && call == clean.CallLog.size()) {
        // The report of a run that fails anyway: its own write failing changes nothing but the transcript.
        EXPECT_EQ(kind, Call::WriteConsole);
        EXPECT_EQ(status, cleanStatus);
        EXPECT_EQ(platform.Console, before);
        continue;
      }
      ++failedRuns;
      const int number = kind == Call::Allocate ? kErrorOutOfMemory : error;
      EXPECT_EQ(status, number);
      // The transcript so far, then the report.
      ASSERT_GE(platform.Console.size(), 33u) << platform.Console;
      const std::string soFar = platform.Console.substr(0, platform.Console.size() - 33);
      EXPECT_TRUE(clean.Console.starts_with(soFar)) << "the transcript before the failure: " << soFar;
      const std::string report = platform.Console.substr(soFar.size());
      EXPECT_EQ(report, Report(number, report.substr(21, 9)));
      if (call > committed) {
        ASSERT_NE(slide, platform.Files.end());
        EXPECT_EQ(slide->second.Bytes, cleanBytes) << "the new slide, in place before the failure";
      } else if (fixture.OlderSlide) {
        ASSERT_NE(slide, platform.Files.end());
        EXPECT_EQ(slide->second.Bytes, *fixture.OlderSlide) << "the older slide changed";
      } else {
        EXPECT_EQ(slide, platform.Files.end()) << "a partial slide was left";
      }
    }
  }
  EXPECT_GT(failedRuns, 0u);
}

INSTANTIATE_TEST_SUITE_P(Drawings, FaultInjection, testing::ValuesIn(Fixtures()),
                         [](const testing::TestParamInfo<Fixture>& info) { return std::string(info.param.Name); });

// The fixtures reach what they are meant to: a conversion, blank slides, the declined 4-bit preview, and a
// conversion whose vectors fill more than one block.
TEST(FaultInjectionFixtures, ReachTheirPaths) {
  struct Outcome {
    int Status;
    std::string ConsoleTail;
    long Writes;
  };
  const Outcome outcomes[] = {
      {0, "R14 40x30\r\n", -1},
      {0, "R14 40x30\r\n", -1},
      {0, "R14 40x30\r\n", -1},
      {0, "R2000 24x18\r\n", 7},
      {0, "HOUSE.DWG\r\n", 2},
      {0, "R12 ", 2},
      {0, "R14 ", 2},
      {0, "R13 0x6\r\n", 2},
      {2, "Runtime error 002 at 000B:0001.\r\n", 0},
      {0, "R14 8x6\r\n", 0},
      {5, "HOUSE.DWG\r\nslide HOUSE.sld is a drawing\r\n", 0},
      {0, "R2004 8x6\r\n", 3},
      {0, "R2004 400x300\r\n", -1},
      {0, "R2010 320x240\r\n", -1},
      {0, "R2007 8x6\r\n", 3},
      {0, "R14 8x6\r\n", 2},
      {0, "R2018 24x18\r\n", -1},
  };
  const std::vector<Fixture> all = Fixtures();
  ASSERT_EQ(all.size(), std::size(outcomes));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].Name);
    MemoryPlatform platform;
    Prepare(platform, all[i]);
    EXPECT_EQ(RunConverter(platform, all[i].Arguments()), outcomes[i].Status);
    const std::string& console = platform.Console;
    const std::string& tail = outcomes[i].ConsoleTail;
    EXPECT_TRUE(console.size() >= tail.size() && console.compare(console.size() - tail.size(), tail.size(), tail) == 0)
        << console;
    long writes = 0;
    for (const Call call : platform.CallLog) writes += call == Call::Write;
    if (outcomes[i].Writes >= 0) {
      EXPECT_EQ(writes, outcomes[i].Writes);
    }
  }
}

}  // namespace
}  // namespace dwg2sld
