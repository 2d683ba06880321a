/*
 * Reads palette PNGs through libpng and GIF animations through giflib, keeping palette indices as
 * stored. ReadPalettePng opens the file and hands it to ReadPngStream, whose setjmp point catches
 * every libpng failure, with the message written into the caller's string by OnPngError.
 * ReadGifAnimation reads the whole GIF at once, accepts only frames that cover the screen with the
 * global palette, and gathers each frame's delay and the first frame's loop extension. Every
 * failure returns nullopt with error set.
 */
#include "tests/support/image_readers.h"

#include <gif_lib.h>
#include <png.h>

#include <cstring>
#include <memory>

namespace {

// Pictures larger than this are not ours; refusing them keeps a damaged
// header from asking for gigabytes.
constexpr std::size_t MaxPixels = std::size_t{1} << 26;

// libpng reports errors by calling this and never returning; the message goes
// to the string handed over as the error pointer.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // Control resumes at the setjmp in ReadPngStream with a nonzero value.
    png_longjmp(png, 1);
}

// Warnings are dropped so that they never abort a read.
void OnPngWarning(png_structp, png_const_charp) {}

// Only trivial locals live in the functions that call setjmp, so the jump
// back from OnPngError skips no destructor and clobbers nothing read later.
bool ReadPngStream(std::FILE* file, IndexedPicture& picture, std::string& error) {
    // &error becomes the error pointer that OnPngError writes through.
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (png == nullptr) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 the first time; after a jump it is nonzero and error already holds libpng's
    // message, so it stays empty only when the info struct could not be made.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error.empty()) {
            error = "out of memory";
        }
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    png_colorp colors = nullptr;
    int colorCount = 0;
    // No interlacing lets rows be read once in order; the product is taken in size_t rather than
    // png_uint_32, so 65536 by 65536 is not wrapped to 0 and is refused against the 2^26 cap.
    if (colorType != PNG_COLOR_TYPE_PALETTE || bitDepth != 8 || interlace != PNG_INTERLACE_NONE ||
        png_get_PLTE(png, info, &colors, &colorCount) == 0 ||
        std::size_t{width} * height > MaxPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "not an 8-bit palette PNG";
        return false;
    }
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    // The palette has as many entries as the PLTE chunk, which may be fewer than 256.
    picture.paletteRgb.resize(static_cast<std::size_t>(colorCount) * 3);
    for (int i = 0; i < colorCount; ++i) {
        picture.paletteRgb[3 * i] = colors[i].red;
        picture.paletteRgb[3 * i + 1] = colors[i].green;
        picture.paletteRgb[3 * i + 2] = colors[i].blue;
    }
    picture.pixels.resize(std::size_t{width} * height);
    for (png_uint_32 y = 0; y < height; ++y) {
        // At 8 bits a palette row is exactly width bytes, so rows pack back to back.
        png_read_row(png, picture.pixels.data() + std::size_t{y} * width, nullptr);
    }
    // Reads the chunks after the image data; failures there also jump back.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string GifErrorText(int code) {
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "GIF error " + std::to_string(code);
}

bool HasLoopExtension(const SavedImage& image) {
    // Stops one short of the end because the sub-block following the application block is checked
    // too.
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 &&
            data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount >= 1 && data.Bytes[0] == 1) {
            return true;
        }
    }
    return false;
}

struct GifReaderCloser {
    void operator()(GifFileType* gif) const {
        int code = 0;
        DGifCloseFile(gif, &code);
    }
};

}  // namespace

std::optional<IndexedPicture> ReadPalettePng(const std::string& path, std::string& error) {
    // unique_ptr runs FileCloser on every return and skips it for a null handle.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    IndexedPicture picture;
    if (!ReadPngStream(file.get(), picture, error)) {
        return std::nullopt;
    }
    return picture;
}

std::optional<GifAnimation> ReadGifAnimation(const std::string& path, std::string& error) {
    int code = 0;
    // On failure the library returns null and leaves the reason in code.
    std::unique_ptr<GifFileType, GifReaderCloser> gif(DGifOpenFileName(path.c_str(), &code));
    if (!gif) {
        error = GifErrorText(code);
        return std::nullopt;
    }
    // Reads every frame into SavedImages; on failure the reason is in gif->Error and the deleter
    // still closes the file.
    if (DGifSlurp(gif.get()) != GIF_OK) {
        error = GifErrorText(gif->Error);
        return std::nullopt;
    }
    const ColorMapObject* map = gif->SColorMap;
    if (map == nullptr) {
        error = "no global palette";
        return std::nullopt;
    }
    GifAnimation animation;
    animation.width = gif->SWidth;
    animation.height = gif->SHeight;
    for (int i = 0; i < map->ColorCount; ++i) {
        animation.paletteRgb.insert(
            animation.paletteRgb.end(),
            {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        // After this check each RasterBits holds the whole screen in global palette indices.
        if (desc.Left != 0 || desc.Top != 0 || desc.Width != gif->SWidth ||
            desc.Height != gif->SHeight || desc.ColorMap != nullptr) {
            error = "frame " + std::to_string(i) + " does not cover the screen with its palette";
            return std::nullopt;
        }
        std::size_t size = static_cast<std::size_t>(desc.Width) * desc.Height;
        animation.frames.emplace_back(image.RasterBits, image.RasterBits + size);
        GraphicsControlBlock control{};
        // The zero-initialised block gives delay 0 for a frame without a graphics control
        // extension.
        DGifSavedExtensionToGCB(gif.get(), i, &control);
        animation.delaysCentiseconds.push_back(static_cast<unsigned>(control.DelayTime));
    }
    // An empty animation is reported as not looping without indexing SavedImages.
    animation.loops = gif->ImageCount > 0 && HasLoopExtension(gif->SavedImages[0]);
    return animation;
}
