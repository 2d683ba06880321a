// The per-frame renderer: pass 1 warps the texture into the HeightBuffer,
// pass 2 lights it as a relief. Integer work only; nothing is allocated and
// no floating point is used per frame.
//
// The passes run interleaved, row by row: a row is lit as soon as the row two
// below it is warped, so the five rows it reads are still in the cache. Every
// HeightBuffer row is complete before any row reads it, so the bytes are
// those of two whole passes. The rows' inner loops come in one path per
// instruction set, chosen once at preparation.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "effect/renderer_paths.h"

namespace {

// The texture that pass 1 samples, bound once by PrepareRenderer.
const std::uint8_t* BoundTexture = nullptr;

// The chosen path, a row of the table of paths; the tables path until the
// renderer is prepared.
const RenderPath* Chosen = nullptr;

// The TableGeneration the derived tables were made from; they are due when
// it moved on or when the renderer was prepared since.
unsigned DerivedGeneration = 0;
bool DerivedDue = true;

// The luminance and unlit shade of the last five warped rows, which is all
// that lighting a row reads. A luminance row keeps a margin either side, so
// that neighbours two columns beyond the frame are plain loads.
constexpr int RingRows = 5;
constexpr int Margin = 64;
constexpr int RingPitch = Margin + FrameWidth + Margin;
alignas(64) std::uint8_t LuminanceRing[RingRows * RingPitch];
alignas(64) std::uint8_t UnlitRing[RingRows * FrameWidth];

// Rows beyond the frame are read from its nearest edge row.
int EdgeRow(int y) {
    return std::clamp(y, 0, FrameHeight - 1);
}

std::uint8_t* LuminanceRow(int y) {
    return LuminanceRing + EdgeRow(y) % RingRows * RingPitch + Margin;
}

std::uint8_t* UnlitRow(int y) {
    return UnlitRing + EdgeRow(y) % RingRows * FrameWidth;
}

const std::uint8_t* HeightRow(int y) {
    return HeightBuffer + EdgeRow(y) * FrameWidth;
}

void DeriveWhenDue() {
    if (DerivedDue || DerivedGeneration != TableGeneration) {
        DeriveTables();
        DerivedGeneration = TableGeneration;
        DerivedDue = false;
    }
}

void WarpRow(const PathRows& path, const std::uint8_t* rows, int y) {
    std::uint8_t* luminance = LuminanceRow(y);
    path.warp(BoundTexture, rows + y * FrameWidth, TexColMap + y * FrameWidth,
              HeightBuffer + y * FrameWidth, luminance, UnlitRow(y));
    luminance[-2] = luminance[-1] = luminance[0];
    luminance[FrameWidth] = luminance[FrameWidth + 1] = luminance[FrameWidth - 1];
}

void ShadeRow(const PathRows& path, int y, std::uint8_t* target) {
    const ShadeRows rows = {HeightRow(y),    HeightRow(y - 2),    HeightRow(y + 2),
                            LuminanceRow(y), LuminanceRow(y - 2), LuminanceRow(y + 2),
                            UnlitRow(y)};
    path.shade(rows, target + y * FrameWidth);
}

// The path GLORP_RENDER_PATH names when this processor runs it, otherwise
// the fastest one it runs (the table lists the fastest first).
const RenderPath& PathForProcessor() {
    if (const char* named = std::getenv("GLORP_RENDER_PATH")) {
        for (const RenderPath& path : RenderPaths()) {
            if (std::strcmp(named, path.name) == 0 && path.runs()) {
                return path;
            }
        }
    }
    for (const RenderPath& path : RenderPaths()) {
        if (path.runs()) {
            return path;
        }
    }
    return TablesPath();
}

// The row of the table that holds path, or null.
const RenderPath* RowOf(const RenderPath& path) {
    for (const RenderPath& row : RenderPaths()) {
        if (row == path) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

unsigned ScrollForTime(std::uint32_t milliseconds) {
    return milliseconds / MillisecondsPerScrollRow % FrameHeight;
}

void PrepareRenderer() {
    BoundTexture = TextureTable;
    Chosen = &PathForProcessor();
    DerivedDue = true;
}

bool ChooseRenderPath(const RenderPath& path) {
    const RenderPath* row = RowOf(path);
    if (row == nullptr || !row->runs()) {
        return false;
    }
    Chosen = row;
    return true;
}

const RenderPath& ActiveRenderPath() {
    DeriveWhenDue();
    return Derived.luminanceHolds && Chosen != nullptr ? *Chosen : TablesPath();
}

void RenderFrameAtScroll(std::uint8_t* target, unsigned scroll) {
    // The doubled TexRowMap holds the 480 rows of any scroll contiguously;
    // a scroll out of range would read outside it, so it is folded back.
    const std::uint8_t* rows = TexRowMap + (FrameHeight - scroll % FrameHeight) * FrameWidth;
    const PathRows& path = *ActiveRenderPath().rows;
    for (int y = 0; y < FrameHeight + 2; ++y) {
        if (y < FrameHeight) {
            WarpRow(path, rows, y);
        }
        if (y >= 2) {
            ShadeRow(path, y - 2, target);
        }
    }
}
