// The release number, written as the minute of the slide file's modification time.
#include "slide/release_stamp.h"

#include "core/releases.h"
#include "core/report_locations.h"

namespace dwg2sld {

int ReleaseMinute(std::uint8_t releaseIndex) {
  const Release* release = FindRelease(releaseIndex);
  return release != nullptr ? release->Minute : kNoReleaseMinute;
}

void StampSlideFile(ConversionContext& context) {
  Platform& system = context.System;
  CalendarTime time;
  if (system.GetFileTime(context.Slide.File, &time) != kErrorNone) return;  // the file keeps its time
  time.Minute = ReleaseMinute(context.ReleaseIndex);
  static_cast<void>(system.SetFileTime(context.Slide.File, time));
}

Error StampRelease(ConversionContext& context) {
  Platform& system = context.System;
  DWG2SLD_TRY(CheckedOperation(system.OpenSlideRead(context.SlideName, &context.Slide.File), kOpenSlideForStamp));
  CalendarTime time;
  // The time is read and set without complaint: a file whose time cannot be read keeps it.
  const bool haveTime = system.GetFileTime(context.Slide.File, &time) == kErrorNone;
  time.Minute = ReleaseMinute(context.ReleaseIndex);
  DWG2SLD_TRY(CheckedOperation(system.Close(context.Slide.File), kCloseStampOpening));
  context.Slide.File = kNoFile;
  DWG2SLD_TRY(CheckedOperation(system.OpenSlideRead(context.SlideName, &context.Slide.File), kReopenSlideForStamp));
  if (haveTime) static_cast<void>(system.SetFileTime(context.Slide.File, time));
  const FileHandle slide = context.Slide.File;
  context.Slide.File = kNoFile;
  return CheckedOperation(system.Close(slide), kCloseStampReopening);
}

}  // namespace dwg2sld
