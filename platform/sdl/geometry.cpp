/*
 * Rectangle arithmetic for pictures: FitRect places a picture in an output, and the RECT helpers
 * treat any rectangle with no width or height as empty, returning the all-zero RECT for an empty
 * result.
 */
#include "platform/sdl/geometry.h"

#include <algorithm>
#include <cstdint>

namespace platform::sdl {

SDL_Rect FitRect(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight) {
    // Any size of zero or less gives an empty rectangle at the origin.
    if (outputWidth <= 0 || outputHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        return SDL_Rect{0, 0, 0, 0};
    }
    // Compared as products so that an exact fit stays exact.
    const std::int64_t wide = std::int64_t{outputWidth} * pictureHeight;
    const std::int64_t tall = std::int64_t{outputHeight} * pictureWidth;
    int width = outputWidth;
    int height = outputHeight;
    // For a 1920x1080 output and a 640x480 picture, wide is 921600 and tall 691200, so width
    // becomes 1080 * 640 / 480 = 1440 and the result is {240, 0, 1440, 1080}.
    if (wide > tall) {
        width = static_cast<int>(std::int64_t{outputHeight} * pictureWidth / pictureHeight);
    } else {
        height = static_cast<int>(std::int64_t{outputWidth} * pictureHeight / pictureWidth);
    }
    return SDL_Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

bool IsEmpty(const RECT& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

RECT Clip(const RECT& rect, int width, int height) {
    RECT clipped{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
                 std::min<LONG>(rect.right, width), std::min<LONG>(rect.bottom, height)};
    return IsEmpty(clipped) ? RECT{} : clipped;
}

// Empty inputs are skipped so that an all-zero RECT does not stretch the union to the origin.
RECT Union(const RECT& a, const RECT& b) {
    if (IsEmpty(a)) {
        return IsEmpty(b) ? RECT{} : b;
    }
    if (IsEmpty(b)) {
        return a;
    }
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace platform::sdl
