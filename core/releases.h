// The releases of the drawing format, one row each: the detection, the preview directory's reading and the release
// stamp all read this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dwg2sld {

// Release indices: which drawing format the version string names.
inline constexpr std::uint8_t kReleaseR10 = 0;
inline constexpr std::uint8_t kReleaseR12 = 1;
inline constexpr std::uint8_t kReleaseR13 = 2;
inline constexpr std::uint8_t kReleaseR14 = 3;
inline constexpr std::uint8_t kRelease2000 = 4;
inline constexpr std::uint8_t kReleaseUnknown = 5;
// Recognised only with --all-releases; 6 stands for no release, as 5 does.
inline constexpr std::uint8_t kRelease2004 = 7;
inline constexpr std::uint8_t kRelease2007 = 8;
inline constexpr std::uint8_t kRelease2010 = 9;
inline constexpr std::uint8_t kRelease2013 = 10;
inline constexpr std::uint8_t kRelease2018 = 11;

// The version string: the first bytes of a drawing, which name its release.
inline constexpr std::int64_t kVersionStringSize = 6;
// The stamp of a slide whose drawing is of no release in the table.
inline constexpr int kNoReleaseMinute = 0;

struct Release {
  std::uint8_t Index;
  std::array<std::string_view, 2> VersionStrings;  // those that name it; the second is empty when one does
  std::string_view Label;                          // printed when it is recognised, its blank included
  int Minute;                // the release stamp: the minute of the slide file's modification time
  bool HasPreviewDirectory;  // the drawing keeps a preview directory, and it is read
  bool AllReleasesOnly;      // recognised with --all-releases only
};

inline constexpr Release kReleases[] = {
    {kReleaseR10, {"AC1006", ""}, "R10 ", 10, false, false},
    {kReleaseR12, {"AC1009", ""}, "R12 ", 12, false, false},
    {kReleaseR13, {"AC1012", ""}, "R13 ", 13, true, false},
    {kReleaseR14, {"AC1013", "AC1014"}, "R14 ", 14, true, false},
    {kRelease2000, {"AC1015", ""}, "R2000 ", 15, true, false},
    {kRelease2004, {"AC1018", ""}, "R2004 ", 16, true, true},
    {kRelease2007, {"AC1021", ""}, "R2007 ", 17, true, true},
    {kRelease2010, {"AC1024", ""}, "R2010 ", 18, true, true},
    {kRelease2013, {"AC1027", ""}, "R2013 ", 19, true, true},
    {kRelease2018, {"AC1032", ""}, "R2018 ", 22, true, true},
};

// The row of a release index; nullptr for an index that names no release.
constexpr const Release* FindRelease(std::uint8_t index) {
  for (const Release& release : kReleases) {
    if (release.Index == index) return &release;
  }
  return nullptr;
}

// Every index once, and none of those that stand for no release; every version string of its size and in one row
// only; every label ending in its blank.
constexpr bool ReleaseTableIsSound() {
  for (const Release& release : kReleases) {
    if (release.Index == kReleaseUnknown || release.Index == kReleaseUnknown + 1) return false;
    if (FindRelease(release.Index) != &release) return false;
    if (release.Label.empty() || release.Label.back() != ' ' || release.VersionStrings[0].empty()) return false;
    for (const std::string_view version : release.VersionStrings) {
      if (version.empty()) continue;
      if (static_cast<std::int64_t>(version.size()) != kVersionStringSize) return false;
      int rows = 0;
      for (const Release& other : kReleases) {
        rows += other.VersionStrings[0] == version || other.VersionStrings[1] == version;
      }
      if (rows != 1) return false;
    }
  }
  return true;
}
static_assert(ReleaseTableIsSound(), "the release table names each release and each version string once");

}  // namespace dwg2sld
