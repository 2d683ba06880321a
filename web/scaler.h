// The frame drawn as colours into the page's canvas, as large as fits with
// its aspect ratio kept, by nearest sampling: each canvas pixel shows the
// frame pixel under its centre, the rule the native program's scalers
// follow. The canvas is counted in device pixels, so no browser scaling
// comes after it.
#pragma once

#include <cstdint>

struct FitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a picture goes in an output: as large as fits with its aspect ratio
// kept, centred, with black bars on two sides.
FitRect FitPicture(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight);

// The picture position under the centre of output position p when
// pictureSize positions are spread over outputSize.
int CentreSample(int pictureSize, int outputSize, int position);

// Lays the frame out in an output of this size, allocating the fitted
// rectangle's pixels. False, with nothing to draw, when the output is empty
// or too large to hold.
bool LayOutScaler(int outputWidth, int outputHeight);

const FitRect& ScaledFit();

// The fitted rectangle's pixels, four bytes each (red, green, blue, opaque),
// rows packed; null before a layout.
std::uint8_t* ScaledPixels();

// Draws a frame of palette indices with these colours (red, green, blue at
// 3i) into the fitted rectangle. The band around the frame is drawn black.
void DrawScaled(const std::uint8_t* frame, const std::uint8_t* paletteRgb);
