// The effect as the page sees it: a small C interface over the effect core,
// exported from the WebAssembly module. The page asks the module for every
// size and rate it needs, so nothing of the effect is written twice.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>

#include "effect/effect.h"
#include "web/scaler.h"

namespace {

// A picture handed over by the page, with one byte more than a picture can
// have: a file longer than that is cut there and still told from a whole one.
std::uint8_t PictureSpace[PictureBytes + 1];

std::uint8_t Frame[FrameBytes];

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int GlorpFrameWidth() {
    return FrameWidth;
}

EMSCRIPTEN_KEEPALIVE int GlorpFrameHeight() {
    return FrameHeight;
}

// Where the page puts a picture's bytes, and how many fit.
EMSCRIPTEN_KEEPALIVE std::uint8_t* GlorpPictureSpace() {
    return PictureSpace;
}

EMSCRIPTEN_KEEPALIVE int GlorpPictureSpaceBytes() {
    return static_cast<int>(sizeof PictureSpace);
}

// Checks the picture of size bytes (of which the first GlorpPictureSpaceBytes
// are in the space) as the native program checks a picture file, and
// prepares every table from it. Null when it is in use; otherwise the reason
// it was refused, completing "picture 'name' ...", and the tables unchanged.
EMSCRIPTEN_KEEPALIVE const char* GlorpUsePicture(double size) {
    const std::size_t held =
        size < 0 ? 0 : static_cast<std::size_t>(std::min<double>(size, sizeof PictureSpace));
    if (const char* problem = PictureProblem(PictureSpace, held)) {
        return problem;
    }
    PrepareEffect(PictureSpace, held);
    return nullptr;
}

// The scroll row for a clock reading in milliseconds.
EMSCRIPTEN_KEEPALIVE unsigned GlorpScrollForTime(std::uint32_t milliseconds) {
    return ScrollForTime(milliseconds);
}

// Renders the frame of a scroll row into GlorpFrame.
EMSCRIPTEN_KEEPALIVE void GlorpRender(unsigned scroll) {
    RenderFrameAtScroll(Frame, scroll);
}

// The last frame rendered: FrameWidth x FrameHeight palette indices.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* GlorpFrame() {
    return Frame;
}

// The picture's colours: red, green, blue of entry i at 3i.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* GlorpPalette() {
    return PaletteRgb;
}

// The renderer's path for the frames: "sse2" or "tables".
EMSCRIPTEN_KEEPALIVE const char* GlorpRenderPath() {
    return ActiveRenderPath().name;
}

// Lays the frame out in a canvas of this many device pixels, allocating.
// False when there is nothing to draw.
EMSCRIPTEN_KEEPALIVE bool GlorpLayOut(int canvasWidth, int canvasHeight) {
    return LayOutScaler(canvasWidth, canvasHeight);
}

// The fitted rectangle of the last layout, in canvas pixels.
EMSCRIPTEN_KEEPALIVE int GlorpFitX() {
    return ScaledFit().x;
}

EMSCRIPTEN_KEEPALIVE int GlorpFitY() {
    return ScaledFit().y;
}

EMSCRIPTEN_KEEPALIVE int GlorpFitWidth() {
    return ScaledFit().width;
}

EMSCRIPTEN_KEEPALIVE int GlorpFitHeight() {
    return ScaledFit().height;
}

// The fitted rectangle's pixels as the canvas takes them (red, green, blue,
// alpha), rows packed. Valid until the next layout.
EMSCRIPTEN_KEEPALIVE std::uint8_t* GlorpScaledPixels() {
    return ScaledPixels();
}

// Draws the last frame rendered into the fitted rectangle.
EMSCRIPTEN_KEEPALIVE void GlorpDrawScaled() {
    if (ScaledPixels() != nullptr) {
        DrawScaled(Frame, PaletteRgb);
    }
}

}  // extern "C"
