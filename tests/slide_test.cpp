// The slide writer and the release stamp in process: header, aspect ratio, vector blocks, blank slide, minute.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_platform.h"
#include "slide/release_stamp.h"
#include "slide/slide_file.h"
#include "slide/slide_writer.h"
#include "tests/support/drawing_builder.h"
#include "tests/support/slide_reader.h"

namespace dwg2sld {
namespace {

using fixtures::Bytes;
using Call = MemoryPlatform::Call;

constexpr char kSlide[] = "OUT.sld";

// The temporary file a slide is written into before it is put in place; nullptr when there is none.
const MemoryPlatform::File* Temporary(const MemoryPlatform& memory) {
  for (const auto& [name, file] : memory.Files) {
    if (name.rfind(".dwg2sld-", 0) == 0) return &file;
  }
  return nullptr;
}

long Count(const MemoryPlatform& memory, Call call) {
  return static_cast<long>(std::count(memory.CallLog.begin(), memory.CallLog.end(), call));
}

TEST(SlideWriter, BlankSlideIsExactly33Bytes) {
  const Bytes blank = {0x41, 0x75, 0x74, 0x6F, 0x43, 0x41, 0x44, 0x20, 0x53, 0x6C, 0x69,
                       0x64, 0x65, 0x0D, 0x0A, 0x1A, 0x00, 0x56, 0x02, 0xFF, 0x00, 0xBC,
                       0x00, 0x0D, 0xAE, 0xCE, 0x00, 0x02, 0x00, 0x34, 0x12, 0x00, 0xFC};
  MemoryPlatform memory;
  memory.AddFile(kSlide, Bytes(2000, 0x5A));  // a longer older slide is replaced whole
  ConversionContext context(memory);
  SlideFile file(context);
  context.SlideName = kSlide;
  ASSERT_FALSE(WriteBlankSlide(file));
  EXPECT_EQ(memory.Files[kSlide].Bytes, blank);
  EXPECT_EQ(Temporary(memory), nullptr);
  EXPECT_EQ(memory.CallLog, (std::vector<Call>{Call::CreateReplacement, Call::Write, Call::Write, Call::GetFileTime,
                                               Call::SetFileTime, Call::CommitReplacement}));
  EXPECT_EQ(memory.OpenHandles(), 0u);
}

// A slide written through a temporary file is stamped through its handle after the end record and before the
// rename; a special file written in place is left for the stamp by name.
TEST(SlideWriter, StampsThroughTheHandleBeforeTheRename) {
  struct Case {
    const char* Name;
    bool Device;
    std::vector<Call> Calls;
  };
  const Case cases[] = {
      {"new slide",
       false,
       {Call::CreateReplacement, Call::Write, Call::Write, Call::GetFileTime, Call::SetFileTime,
        Call::CommitReplacement}},
      {"device", true, {Call::CreateReplacement, Call::Write, Call::Write, Call::CommitReplacement}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryPlatform memory;
    if (c.Device) memory.AddFile(kSlide, {}).Regular = false;
    ConversionContext context(memory);
    SlideFile file(context);
    context.SlideName = kSlide;
    context.ReleaseIndex = kReleaseR12;
    ASSERT_FALSE(WriteBlankSlide(file));
    EXPECT_EQ(memory.CallLog, c.Calls);
    EXPECT_EQ(context.Slide.InPlace, c.Device);
    EXPECT_EQ(context.Slide.Stamped, !c.Device);
    EXPECT_EQ(memory.Files[kSlide].Time.Minute, c.Device ? memory.Now.Minute : 12);
    EXPECT_EQ(memory.Files[kSlide].Time.Second, memory.Now.Second);
  }
}

TEST(SlideWriter, AspectRatio) {
  EXPECT_EQ(AspectRatio(255, 188), 13544973);  // the blank slide: 256 / 189 x 10,000,000 = 13544973.5...
  EXPECT_EQ(AspectRatio(99, 99), 10000000);
  EXPECT_EQ(AspectRatio(199, 99), 20000000);  // the width is the dividend
  // Every frame in the exact proportion 4:3 that a slide can hold.
  for (int width = 4; width <= 6552; width += 4) {
    const auto highX = static_cast<std::uint16_t>(5 * width - 1);
    const auto highY = static_cast<std::uint16_t>(5 * (width / 4 * 3) - 1);
    ASSERT_EQ(AspectRatio(highX, highY), 13333333) << width;
  }
}

TEST(SlideWriter, HeaderFields) {
  struct Case {
    std::uint16_t HighX;
    std::uint16_t HighY;
    Bytes Fields;  // bytes 19 to 30: high X, high Y, aspect ratio, hardware fill, test number
  };
  const Case cases[] = {
      {899, 674, {0x83, 0x03, 0xA2, 0x02, 0x55, 0x73, 0xCB, 0x00, 0x02, 0x00, 0x34, 0x12}},  // a 180 x 135 frame
      {199, 149, {0xC7, 0x00, 0x95, 0x00, 0x55, 0x73, 0xCB, 0x00, 0x02, 0x00, 0x34, 0x12}},  // 40 x 30
  };
  for (const Case& c : cases) {
    MemoryPlatform memory;
    ConversionContext context(memory);
    SlideFile file(context);
    context.SlideName = kSlide;
    ASSERT_FALSE(BeginSlide(file, (c.HighX + 1) / kDotsPerPixel, (c.HighY + 1) / kDotsPerPixel));
    ASSERT_NE(Temporary(memory), nullptr);
    const Bytes& header = Temporary(memory)->Bytes;
    ASSERT_EQ(header.size(), 31u);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 19), std::string("AutoCAD Slide\r\n\x1A\0\x56\x02", 19));
    EXPECT_EQ(Bytes(header.begin() + 19, header.end()), c.Fields) << c.HighX;
  }
}

TEST(SlideWriter, VectorRecordLayout) {
  MemoryPlatform memory;
  ConversionContext context(memory);
  SlideFile file(context);
  context.SlideName = kSlide;
  ASSERT_FALSE(BeginSlide(file, 180, 135));
  ASSERT_FALSE(AddVector(context, file, 1, 2, 3, 4, 9));
  ASSERT_FALSE(AddVector(context, file, 7, 7, 7, 7, 0));                // length zero, colour 0: written as given
  ASSERT_FALSE(AddVector(context, file, 13107, 13108, 0, 65535, 255));  // dots are taken modulo 65536
  ASSERT_FALSE(FinishSlide(context, file));
  const Bytes& slide = memory.Files[kSlide].Bytes;
  ASSERT_EQ(slide.size(), 63u);
  EXPECT_EQ(Bytes(slide.begin() + 31, slide.end()),
            (Bytes{0x09, 0xFF, 0x05, 0x00, 0x0A, 0x00, 0x0F, 0x00, 0x14, 0x00,  //
                   0x00, 0xFF, 0x23, 0x00, 0x23, 0x00, 0x23, 0x00, 0x23, 0x00,  //
                   0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00, 0xFB, 0xFF,  //
                   0x00, 0xFC}));
}

// Vectors reach the file a hundred at a time, in one write of 1000 bytes, and the rest in one write at the end.
TEST(SlideWriter, VectorsAreWrittenInBlocksOfAHundred) {
  for (const int count : {0, 1, 99, 100, 101, 250}) {
    SCOPED_TRACE(count);
    MemoryPlatform memory;
    ConversionContext context(memory);
    SlideFile file(context);
    context.SlideName = kSlide;
    ASSERT_FALSE(BeginSlide(file, 180, 135));
    for (int i = 1; i <= count; ++i) {
      const auto v = static_cast<std::uint16_t>(i);
      ASSERT_FALSE(AddVector(context, file, v, static_cast<std::uint16_t>(v + 1), v, static_cast<std::uint16_t>(v + 2),
                             static_cast<std::uint8_t>(i)));
      ASSERT_EQ(Temporary(memory)->Bytes.size(), 31u + 1000u * static_cast<unsigned>(i / 100)) << i;
    }
    ASSERT_FALSE(FinishSlide(context, file));
    EXPECT_EQ(Temporary(memory), nullptr);
    const Bytes& bytes = memory.Files[kSlide].Bytes;
    EXPECT_EQ(bytes.size(), 33u + 10u * static_cast<unsigned>(count));
    // The header, the full blocks, the rest when there is one, and the end record.
    EXPECT_EQ(Count(memory, Call::Write), 2 + count / 100 + (count % 100 != 0 ? 1 : 0));
    std::string why;
    const std::optional<fixtures::Slide> slide = fixtures::ParseSlide(bytes, &why);
    ASSERT_TRUE(slide) << why;
    ASSERT_EQ(slide->Vectors.size(), static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
      const fixtures::SlideVector& v = slide->Vectors[static_cast<std::size_t>(i - 1)];
      ASSERT_EQ(v.Color, static_cast<std::uint8_t>(i));
      ASSERT_EQ(v.FromX, 5 * i);
      ASSERT_EQ(v.FromY, 5 * (i + 1));
      ASSERT_EQ(v.ToX, 5 * i);
      ASSERT_EQ(v.ToY, 5 * (i + 2));
    }
  }
}

TEST(ReleaseStamp, ReleaseMinute) {
  const int minutes[] = {10, 12, 13, 14, 15, 0, 0};
  for (int index = 0; index < 7; ++index) EXPECT_EQ(ReleaseMinute(static_cast<std::uint8_t>(index)), minutes[index]);
  EXPECT_EQ(ReleaseMinute(255), 0);
}

void ExpectTime(const CalendarTime& got, const CalendarTime& want) {
  EXPECT_EQ(got.Year, want.Year);
  EXPECT_EQ(got.Month, want.Month);
  EXPECT_EQ(got.Day, want.Day);
  EXPECT_EQ(got.Hour, want.Hour);
  EXPECT_EQ(got.Minute, want.Minute);
  EXPECT_EQ(got.Second, want.Second);
  EXPECT_EQ(got.IsDst, want.IsDst);
}

// Only the minute changes; date, hour, second and the daylight saving flag are kept, and the content too.
TEST(ReleaseStamp, ReplacesTheMinuteOnly) {
  struct Case {
    std::uint8_t ReleaseIndex;
    CalendarTime Before;
    CalendarTime After;
  };
  const Case cases[] = {
      {kReleaseR14, {2026, 12, 23, 14, 37, 22, 0}, {2026, 12, 23, 14, 14, 22, 0}},
      {kReleaseUnknown, {2026, 6, 1, 9, 41, 10, 1}, {2026, 6, 1, 9, 0, 10, 1}},
      {kRelease2000, {2099, 12, 31, 23, 59, 58, 0}, {2099, 12, 31, 23, 15, 58, 0}},
      {kReleaseR10, {1980, 1, 1, 0, 0, 0, 0}, {1980, 1, 1, 0, 10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ReleaseIndex);
    MemoryPlatform memory;
    memory.AddFile(kSlide, {1, 2, 3}).Time = c.Before;
    ConversionContext context(memory);
    context.SlideName = kSlide;
    context.ReleaseIndex = c.ReleaseIndex;
    ASSERT_FALSE(StampRelease(context));
    ExpectTime(memory.Files[kSlide].Time, c.After);
    EXPECT_EQ(memory.Files[kSlide].Bytes, (Bytes{1, 2, 3}));
    // Two read-only openings, the first closed before the second, the time set through the second.
    EXPECT_EQ(memory.CallLog, (std::vector<Call>{Call::OpenSlideRead, Call::GetFileTime, Call::Close,
                                                 Call::OpenSlideRead, Call::SetFileTime, Call::Close}));
    EXPECT_EQ(memory.OpenHandles(), 0u);
  }
}

// The time calls never stop the run (the time then stays as it was); the opens and closes do, each at its step.
TEST(ReleaseStamp, FailingCalls) {
  const CalendarTime before{2026, 12, 23, 14, 37, 22, 0};
  const CalendarTime stamped{2026, 12, 23, 14, 14, 22, 0};
  struct Case {
    long FailCall;
    int Number;
    std::uint16_t Step;
    const CalendarTime& After;
  };
  const Case cases[] = {
      {1, 5, 1, before}, {2, 0, 0, before}, {3, 5, 5, before}, {4, 4, 6, before}, {5, 0, 0, before}, {6, 5, 8, stamped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FailCall);
    MemoryPlatform memory;
    memory.AddFile(kSlide, {1, 2, 3}).Time = before;
    memory.FailCall = c.FailCall;
    memory.FailError = c.Number == 0 ? 5 : c.Number;
    ConversionContext context(memory);
    context.SlideName = kSlide;
    context.ReleaseIndex = kReleaseR14;
    const Error error = StampRelease(context);
    EXPECT_EQ(error.Number, c.Number);
    if (c.Number != 0) {
      EXPECT_EQ(error.Where.Op, Operation::StampRelease);
      EXPECT_EQ(error.Where.Step, c.Step);
    }
    ExpectTime(memory.Files[kSlide].Time, c.After);
  }

  // No slide at all, and a folder of that name, which the stamp's opening refuses and leaves alone.
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder);
    MemoryPlatform memory;
    if (folder) memory.Directories.insert(kSlide);
    ConversionContext context(memory);
    context.SlideName = kSlide;
    const Error error = StampRelease(context);
    EXPECT_EQ(error.Number, folder ? 5 : 2);
    EXPECT_EQ(error.Where.Op, Operation::StampRelease);
    EXPECT_EQ(error.Where.Step, 1);
    EXPECT_TRUE(memory.Files.empty());
  }
}

}  // namespace
}  // namespace dwg2sld
