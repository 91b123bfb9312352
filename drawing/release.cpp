// Which release of the drawing format a drawing belongs to.
#include "drawing/release.h"

#include <algorithm>
#include <string_view>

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
  for (const Release& release : kReleases) {
    const auto& versions = release.VersionStrings;
    if (std::find(versions.begin(), versions.end(), read) == versions.end() ||
        (release.AllReleasesOnly && !context.AllReleases))
      continue;
    PrintText(context, release.Label);
    context.ReleaseIndex = release.Index;
    break;
  }
  return kOk;
}

void NameDxfRelease(ConversionContext& context, std::string_view version) {
  if (version.empty()) return;  // no release has an empty version string
  for (const Release& release : kReleases) {
    const auto& versions = release.VersionStrings;
    if (std::find(versions.begin(), versions.end(), version) == versions.end()) continue;
    PrintText(context, release.Label);
    context.ReleaseIndex = release.Index;
    return;
  }
}

bool HasPreviewDirectory(std::uint8_t releaseIndex, bool allReleases) {
  const Release* release = FindRelease(releaseIndex);
  return release != nullptr && release->HasPreviewDirectory && (allReleases || !release->AllReleasesOnly);
}

}  // namespace dwg2sld
