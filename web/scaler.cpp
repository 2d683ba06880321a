#include "web/scaler.h"

#include <cstring>
#include <vector>

#include "effect/effect.h"

namespace {

// The renderer has no true neighbours for the two rows and columns at the
// frame's edge: the screen saver never shows them, and neither does the page.
constexpr int Band = 2;

// Largest canvas drawn, a 16K screen: its fitted rectangle's pixels take
// half a gigabyte, well inside the module's memory.
constexpr long long MaxOutputPixels = 15360LL * 8640;

// Colour entry drawn for the band, and the position in a row's entries
// (one past the frame's columns) that holds it.
constexpr int Black = 256;
constexpr int BandColumn = FrameWidth;

FitRect Fit;
std::vector<std::uint32_t> Pixels;
// The frame column each column of the fitted rectangle shows (BandColumn for
// the band), and the frame row each row shows (-1 for the band).
std::vector<std::uint16_t> ColumnSources;
std::vector<int> RowSources;

bool InBand(int position, int size) {
    return position < Band || position >= size - Band;
}

// Red in the lowest byte: the canvas's own byte order on a little-endian
// machine, which WebAssembly always is.
std::uint32_t Rgba(const std::uint8_t* rgb) {
    return rgb[0] | rgb[1] << 8 | rgb[2] << 16 | 0xFF000000u;
}

}  // namespace

FitRect FitPicture(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight) {
    if (outputWidth <= 0 || outputHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        return FitRect{};
    }
    // Compared as products so that an exact fit stays exact.
    const long long wide = static_cast<long long>(outputWidth) * pictureHeight;
    const long long tall = static_cast<long long>(outputHeight) * pictureWidth;
    int width = outputWidth;
    int height = outputHeight;
    if (wide > tall) {
        width =
            static_cast<int>(static_cast<long long>(outputHeight) * pictureWidth / pictureHeight);
    } else {
        height =
            static_cast<int>(static_cast<long long>(outputWidth) * pictureHeight / pictureWidth);
    }
    return FitRect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

int CentreSample(int pictureSize, int outputSize, int position) {
    return static_cast<int>((2 * static_cast<long long>(position) + 1) * pictureSize /
                            (2 * static_cast<long long>(outputSize)));
}

bool LayOutScaler(int outputWidth, int outputHeight) {
    Fit = FitRect{};
    if (outputWidth <= 0 || outputHeight <= 0 ||
        static_cast<long long>(outputWidth) * outputHeight > MaxOutputPixels) {
        return false;
    }
    const FitRect fit = FitPicture(outputWidth, outputHeight, FrameWidth, FrameHeight);
    Pixels.assign(static_cast<std::size_t>(fit.width) * fit.height, 0);
    ColumnSources.resize(fit.width);
    RowSources.resize(fit.height);
    for (int x = 0; x < fit.width; ++x) {
        const int column = CentreSample(FrameWidth, fit.width, x);
        ColumnSources[x] =
            static_cast<std::uint16_t>(InBand(column, FrameWidth) ? BandColumn : column);
    }
    for (int y = 0; y < fit.height; ++y) {
        const int row = CentreSample(FrameHeight, fit.height, y);
        RowSources[y] = InBand(row, FrameHeight) ? -1 : row;
    }
    Fit = fit;
    return fit.width > 0 && fit.height > 0;
}

const FitRect& ScaledFit() {
    return Fit;
}

std::uint8_t* ScaledPixels() {
    return Pixels.empty() ? nullptr : reinterpret_cast<std::uint8_t*>(Pixels.data());
}

void DrawScaled(const std::uint8_t* frame, const std::uint8_t* paletteRgb) {
    std::uint32_t colours[257];
    for (int i = 0; i < 256; ++i) {
        colours[i] = Rgba(paletteRgb + 3 * i);
    }
    colours[Black] = 0xFF000000u;
    const std::size_t rowBytes = static_cast<std::size_t>(Fit.width) * sizeof(std::uint32_t);
    // Output rows showing the same frame row are copies of the first of them.
    int previous = -2;
    for (int y = 0; y < Fit.height; ++y) {
        std::uint32_t* out = Pixels.data() + static_cast<std::size_t>(y) * Fit.width;
        const int row = RowSources[y];
        if (row == previous) {
            std::memcpy(out, out - Fit.width, rowBytes);
            continue;
        }
        previous = row;
        if (row < 0) {
            for (int x = 0; x < Fit.width; ++x) {
                out[x] = colours[Black];
            }
            continue;
        }
        // The row's entries with black one past its end, where the band's
        // columns look: a row is drawn without a branch per pixel.
        std::uint16_t entries[FrameWidth + 1];
        const std::uint8_t* in = frame + static_cast<std::size_t>(row) * FrameWidth;
        for (int x = 0; x < FrameWidth; ++x) {
            entries[x] = in[x];
        }
        entries[BandColumn] = Black;
        for (int x = 0; x < Fit.width; ++x) {
            out[x] = colours[entries[ColumnSources[x]]];
        }
    }
}
