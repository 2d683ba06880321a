// The tables the renderer derives from the program-wide ones, once after they
// change rather than in every frame. Each is checked or built to reproduce
// exactly what it replaces; the luminance alone may fail to (a GradientTable
// not built from the palette), and then only the Tables path runs.
#include <algorithm>

#include "effect/renderer_paths.h"

DerivedTables Derived;

namespace {

// The plain mean of the three components, remainder dropped.
void DeriveLuminance() {
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* rgb = PaletteRgb + 3 * i;
        Derived.luminance[i] = static_cast<std::uint8_t>((rgb[0] + rgb[1] + rgb[2]) / 3);
    }
}

// All 65,536 entries, since any of them may have been written by hand.
bool LuminanceReproducesGradients() {
    for (int hi = 0; hi < 256; ++hi) {
        const std::uint8_t* row = GradientTable + hi * 256;
        for (int lo = 0; lo < 256; ++lo) {
            const int slope = 4 * (Derived.luminance[lo] - Derived.luminance[hi]) + 128;
            if (row[lo] != std::clamp(slope, 0, 255)) {
                return false;
            }
        }
    }
    return true;
}

int GradientOfClass(int slopeClass) {
    return slopeClass == SlopeClasses - 1 ? 255 : 4 * slopeClass;
}

void DeriveLightWindow() {
    for (int across = 0; across < 256; ++across) {
        const std::uint8_t* from = LightMap + LightWindowOrigin + across * 2 * LightMapSize;
        std::uint8_t* to = Derived.lightWindow + across * 256;
        for (int down = 0; down < 256; ++down) {
            to[down] = from[2 * down];
        }
    }
}

// The light of every pair of slope classes, and the lowest class that both
// slopes of a lit pixel reach: with the built LightMap, 38 (a gradient byte of
// 152 and more), so only a few pixels of a frame need their light looked up.
void DeriveLightByClass() {
    int litClass = SlopeClasses;
    for (int across = 0; across < SlopeClasses; ++across) {
        const std::uint8_t* row = Derived.lightWindow + GradientOfClass(across) * 256;
        for (int down = 0; down < SlopeClasses; ++down) {
            const std::uint8_t light = row[GradientOfClass(down)];
            Derived.lightByClass[across * SlopeClasses + down] = light;
            if (light != 0) {
                litClass = std::min({litClass, across, down});
            }
        }
    }
    Derived.litClass = static_cast<std::uint8_t>(litClass);
}

void DeriveUnlitShades() {
    for (int h = 0; h < 256; ++h) {
        Derived.unlitShade[h] = ShadeTable[h * 256];
        Derived.pixelWords[h] = Derived.luminance[h] | std::uint32_t{Derived.unlitShade[h]} << 8;
    }
    for (std::size_t i = 0; i < TextureBytes; ++i) {
        Derived.texelWords[i] = TextureTable[i] | Derived.pixelWords[TextureTable[i]] << 8;
    }
}

}  // namespace

void DeriveTables() {
    DeriveLuminance();
    Derived.luminanceHolds = LuminanceReproducesGradients();
    DeriveLightWindow();
    DeriveLightByClass();
    DeriveUnlitShades();
}
