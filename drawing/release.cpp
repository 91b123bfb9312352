// Which release of the drawing format a drawing belongs to.
#include "drawing/release.h"

#include <algorithm>
#include <string_view>

#include "core/drawing_reader.h"
#include "core/report_locations.h"

namespace dwg2sld {

Error DetectRelease(Platform& platform, DrawingReader& drawing, bool allReleases, Transcript& transcript,
                    std::uint8_t* releaseIndex) {
  // A drawing that only just holds the version string is not examined.
  if (drawing.Size <= kVersionStringSize) return kOk;
  std::uint8_t version[kVersionStringSize];
  DWG2SLD_TRY(ReadDrawing(platform, drawing, version, sizeof version, kReadVersionString));
  const std::string_view read(reinterpret_cast<const char*>(version), sizeof version);
  for (const Release& release : kReleases) {
    const auto& versions = release.VersionStrings;
    if (std::find(versions.begin(), versions.end(), read) == versions.end() ||
        (release.AllReleasesOnly && !allReleases))
      continue;
    transcript.Print(release.Label);
    *releaseIndex = release.Index;
    break;
  }
  return kOk;
}

void NameDxfRelease(std::string_view version, Transcript& transcript, std::uint8_t* releaseIndex) {
  if (version.empty()) return;  // no release has an empty version string
  for (const Release& release : kReleases) {
    const auto& versions = release.VersionStrings;
    if (std::find(versions.begin(), versions.end(), version) == versions.end()) continue;
    transcript.Print(release.Label);
    *releaseIndex = release.Index;
    return;
  }
}

bool HasPreviewDirectory(std::uint8_t releaseIndex, bool allReleases) {
  const Release* release = FindRelease(releaseIndex);
  return release != nullptr && release->HasPreviewDirectory && (allReleases || !release->AllReleasesOnly);
}

}  // namespace dwg2sld
