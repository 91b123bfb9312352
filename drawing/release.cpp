// Which release of the drawing format a drawing belongs to.
#include "drawing/release.h"

#include "core/console.h"
#include "core/drawing_reader.h"
#include "core/report_locations.h"

namespace dwg2sld {

Error DetectRelease(ConversionContext& context) {
  // A drawing that only just holds the version string is not examined.
  if (context.Drawing.Size <= kVersionStringSize) return kOk;
  std::uint8_t version[kVersionStringSize];
  DWG2SLD_TRY(ReadDrawing(context.System, context.Drawing, version, sizeof version, kReadVersionString));
  const std::string_view read(reinterpret_cast<const char*>(version), sizeof version);
  for (const ReleaseRow& row : kReleaseTable) {
    if (row.VersionString != read || (row.AllReleasesOnly && !context.AllReleases)) continue;
    PrintText(context, row.ReleaseLabel);
    context.ReleaseIndex = row.ReleaseIndex;
    break;
  }
  return kOk;
}

bool HasPreviewDirectory(std::uint8_t releaseIndex, bool allReleases) {
  switch (releaseIndex) {
    case kReleaseR13:
    case kReleaseR14:
    case kRelease2000:
      return true;
    case kRelease2004:
    case kRelease2007:
    case kRelease2010:
    case kRelease2013:
    case kRelease2018:
      return allReleases;
    default:
      return false;
  }
}

}  // namespace dwg2sld
