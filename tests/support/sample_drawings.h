// The small drawings the suites share: each a preview of one kind that a run converts, declines or finds blank.
#pragma once

#include "tests/support/drawing_builder.h"

namespace dwg2sld::fixtures {

// An 8 x 6 uncompressed 8-bit preview in three colours (white, red, blue): red, with one row of all three.
BitmapSpec SmallBitmap();

// SmallBitmap in a drawing of release 14: converted by a classic run.
Bytes SmallDrawing();

// SmallBitmap marked as 4 bits a pixel in a drawing of release 14: a classic run declines it and writes no slide,
// so alone and without an older slide it fails at the release stamp.
Bytes FourBitDrawing();

// SmallBitmap with no width in a drawing of release 13: a declined preview, a blank slide.
Bytes DeclinedDrawing();

// SmallBitmap in a drawing whose version string is no release: a blank slide.
Bytes UnknownReleaseDrawing();

// A drawing whose preview directory lists a header entry and no bitmap: a blank slide.
Bytes NoBitmapDrawing();

// Single pixels in two colours on 24 x 18, run-length encoded, release 2000: several hundred vectors, so several
// full blocks of them.
Bytes Checkerboard();

// A later drawing's 8 x 6 24-bit preview (release 2004): white, the top and bottom rows red, one green pixel.
Bytes TruecolorDrawing();

// A later drawing's 320 x 240 8-bit preview (release 2010), lines on blank: more pixels than a classic preview may
// have, so that the run extraction takes its working memory from the platform.
Bytes LargeDrawing();

// A later drawing (release 2007) with SmallBitmap first and a 4 x 6 blue picture last: the sides of both are read to
// choose.
Bytes TwoBitmapDrawing();

}  // namespace dwg2sld::fixtures
