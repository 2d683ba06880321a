/*
 * Writes palette pictures through libpng and giflib into a FILE the caller opened and still owns.
 * WritePalettePng does it in one call; libpng errors longjmp back to its setjmp with the text
 * already stored in error. GifAnimationWriter is used in order: Open writes the screen description
 * with the global palette and the loop extension, each AddFrame writes a full-size frame with its
 * delay, and Finish closes the stream. The destructor closes the stream only when Finish was never
 * reached.
 */
#include "tools/common/image_files.h"

#include <gif_lib.h>
#include <png.h>

#include <cstring>
#include <memory>

namespace {

// Both writers read paletteRgb as 256 red, green, blue triples, so it must hold 768 bytes.
constexpr int PaletteEntries = 256;

// libpng reports errors by calling this and never returning; the message goes
// to the string handed over as the error pointer.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // Jumps back to the setjmp in WritePalettePng, which then cleans up and returns false.
    png_longjmp(png, 1);
}

// Warnings are dropped, so nothing reaches stderr from libpng.
void OnPngWarning(png_structp, png_const_charp) {}

std::string GifErrorText(int code) {
    const char* text = GifErrorString(code);
    // Falls back to the numeric code when giflib has no text for it.
    return text != nullptr ? text : "GIF error " + std::to_string(code);
}

int WriteGifBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    // UserData is the pointer given to EGifOpen, here the caller's FILE.
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), file));
}

// The application extension that tells viewers to repeat the animation
// forever (loop count 0).
bool PutLoopExtension(GifFileType* gif) {
    static const char application[] = "NETSCAPE2.0";
    static const GifByteType loopForever[] = {1, 0, 0};
    // The 11 is the identifier's length without its terminator, which sizeof would count. The
    // second block is sub-block 1 followed by a two-byte little-endian count.
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, application) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof loopForever, loopForever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

bool WritePalettePng(std::FILE* file, int width, int height, const std::uint8_t* pixels,
                     const std::uint8_t* paletteRgb, std::string& error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (png == nullptr) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero only after OnPngError jumps here. An empty error means the info
    // struct could not be allocated.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error.empty()) {
            error = "out of memory";
        }
        return false;
    }
    png_init_io(png, file);
    // Eight bits and one byte per index, uninterlaced, so rows go out once, top to bottom.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colors[PaletteEntries];
    for (int i = 0; i < PaletteEntries; ++i) {
        colors[i] = {paletteRgb[3 * i], paletteRgb[3 * i + 1], paletteRgb[3 * i + 2]};
    }
    png_set_PLTE(png, info, colors, PaletteEntries);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Rows lie width bytes apart. Casting to size_t keeps y * width from overflowing int.
        png_write_row(png, pixels + static_cast<std::size_t>(y) * width);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

GifAnimationWriter::~GifAnimationWriter() {
    if (gif_ != nullptr) {
        int code = 0;
        EGifCloseFile(gif_, &code);
    }
}

bool GifAnimationWriter::Open(std::FILE* file, int width, int height,
                              const std::uint8_t* paletteRgb, std::string& error) {
    int code = 0;
    gif_ = EGifOpen(file, WriteGifBytes, &code);
    if (gif_ == nullptr) {
        error = GifErrorText(code);
        return false;
    }
    width_ = width;
    height_ = height;
    // GIF89 is selected because the graphics control and application extensions need it.
    EGifSetGifVersion(gif_, true);
    GifColorType colors[PaletteEntries];
    for (int i = 0; i < PaletteEntries; ++i) {
        colors[i] = {paletteRgb[3 * i], paletteRgb[3 * i + 1], paletteRgb[3 * i + 2]};
    }
    ColorMapObject* map = GifMakeMapObject(PaletteEntries, colors);
    if (map == nullptr) {
        error = "out of memory";
        return false;
    }
    // The screen description keeps a copy of the palette.
    bool written =
        EGifPutScreenDesc(gif_, width, height, 8, 0, map) == GIF_OK && PutLoopExtension(gif_);
    GifFreeMapObject(map);
    // On failure gif_ stays open, and the destructor closes it.
    if (!written) {
        error = GifErrorText(gif_->Error);
    }
    return written;
}

bool GifAnimationWriter::AddFrame(std::uint8_t* pixels, unsigned delayCentiseconds,
                                  std::string& error) {
    GraphicsControlBlock control{};
    // Each frame covers the whole screen from 0, 0, so it fully replaces the one before.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // Hundredths of a second: 4 shows the frame for 40 ms.
    control.DelayTime = static_cast<int>(delayCentiseconds);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    bool written =
        EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
        EGifPutImageDesc(gif_, 0, 0, width_, height_, false, nullptr) == GIF_OK;
    // Stops at the first failed line, so error reports that failure.
    for (int y = 0; written && y < height_; ++y) {
        written =
            EGifPutLine(gif_, pixels + static_cast<std::size_t>(y) * width_, width_) == GIF_OK;
    }
    if (!written) {
        error = GifErrorText(gif_->Error);
    }
    return written;
}

bool GifAnimationWriter::Finish(std::string& error) {
    int code = 0;
    bool closed = EGifCloseFile(gif_, &code) == GIF_OK;
    // Cleared whether or not closing succeeded, so the destructor never closes the stream a second
    // time.
    gif_ = nullptr;
    if (!closed) {
        error = GifErrorText(code);
    }
    return closed;
}
