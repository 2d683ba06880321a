// The part of the texture that the animation actually shows, found from the
// coordinate maps themselves.
#pragma once

struct SampledRegion {
    // Inclusive texture rows and columns.
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;

    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    double CentreRow() const { return (top + bottom + 1) / 2.0; }
    double CentreColumn() const { return (left + right + 1) / 2.0; }
};

// Builds the coordinate maps and returns the rows and columns that hold all
// but the rarest samples: the maps reach their extreme rows and columns in
// only a few screen pixels, so a picture spread over the full range would
// show its middle small.
SampledRegion FindSampledRegion();

// The share of a frame's samples left out at each end of the rows and of the
// columns.
inline constexpr double RareSampleShare = 0.01;
