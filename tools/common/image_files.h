// Palette pictures on disk: 8-bit indexed PNG files and looping animated GIF
// files, written from frames of palette indices.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct GifFileType;

// Writes one indexed PNG with a 256-entry palette to an open file.
// pixels holds width * height indices; paletteRgb holds 768 bytes.
// Returns false with a reason in error when libpng reports a failure.
bool WritePalettePng(std::FILE* file, int width, int height, const std::uint8_t* pixels,
                     const std::uint8_t* paletteRgb, std::string& error);

// Streams a looping animated GIF with one global 256-colour palette into an
// open file: open it, add every frame, then finish it. Frames are written as
// they come, so a long sequence needs no more memory than one frame.
class GifAnimationWriter {
public:
    GifAnimationWriter() = default;
    GifAnimationWriter(const GifAnimationWriter&) = delete;
    GifAnimationWriter& operator=(const GifAnimationWriter&) = delete;
    ~GifAnimationWriter();

    bool Open(std::FILE* file, int width, int height, const std::uint8_t* paletteRgb,
              std::string& error);
    // delayCentiseconds is how long the frame stays before the next one.
    // giflib masks the rows in place, hence the writable pixels.
    bool AddFrame(std::uint8_t* pixels, unsigned delayCentiseconds, std::string& error);
    bool Finish(std::string& error);

private:
    GifFileType* gif_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};
