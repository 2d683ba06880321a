#include "convert/convert_image.h"

#include <Magick++.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "convert/conversion_limits.h"
#include "convert/png_text.h"
#include "convert/sampled_region.h"
#include "effect/effect.h"

namespace {

// Formats known by their first bytes. The image library is handed the one
// it is found to be, so no other decoder ever sees a user's file.
struct ImageFormat {
    const char* magick;
    std::size_t offset;
    std::string_view signature;
};

constexpr std::array<ImageFormat, 8> KnownFormats{{
    {"PNG", 0, "\x89PNG\r\n\x1a\n"},
    {"JPEG", 0, "\xff\xd8\xff"},
    {"GIF", 0, "GIF87a"},
    {"GIF", 0, "GIF89a"},
    {"BMP", 0, "BM"},
    {"WEBP", 8, "WEBP"},
    {"TIFF", 0, std::string_view("II*\0", 4)},
    {"TIFF", 0, std::string_view("MM\0*", 4)},
}};

const char* FormatOf(const std::vector<std::uint8_t>& file) {
    for (const ImageFormat& format : KnownFormats) {
        const std::size_t end = format.offset + format.signature.size();
        if (file.size() >= end && std::memcmp(file.data() + format.offset, format.signature.data(),
                                              format.signature.size()) == 0) {
            return format.magick;
        }
    }
    return nullptr;
}

// The library's messages read "program: reason `name' @ source/file.c/
// Function/line"; the user needs the reason, on one line. The image came
// from memory, so the name is empty.
std::string Reason(const Magick::Exception& failure) {
    std::string text = failure.what();
    text = text.substr(0, text.find(" @ "));
    const std::size_t colon = text.find(": ");
    if (colon != std::string::npos) {
        text.erase(0, colon + 2);
    }
    if (text.ends_with(" `'")) {
        text.erase(text.size() - 3);
    }
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// One thread: a 256x256 texture gains little from more, and no pool of idle
// helpers is left behind. The limits are set here rather than left to the
// system's policy file, which may be missing or open.
void InitializeLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        Magick::ResourceLimits::thread(1);
        Magick::ResourceLimits::memory(LibraryMemoryBytes);
        Magick::ResourceLimits::area(MaxImagePixels);
        Magick::ResourceLimits::width(MaxImageSide);
        Magick::ResourceLimits::height(MaxImageSide);
        Magick::ResourceLimits::map(LibraryMapBytes);
        Magick::ResourceLimits::disk(LibraryDiskBytes);
        MagickCore::SetMagickResourceLimit(MagickCore::TimeResource, LibrarySeconds);
    });
}

// Reads into the image. A warning is not a failure (odd but readable files
// give many); it is kept, since an image that comes out empty has no other
// reason to give.
void ReadKeepingWarning(Magick::Image& image, const Magick::Blob& blob, bool ping,
                        std::string& warning) {
    try {
        if (ping) {
            image.ping(blob);
        } else {
            image.read(blob);
        }
    } catch (const Magick::Warning& failure) {
        warning = Reason(failure);
    }
    if (image.columns() == 0 || image.rows() == 0) {
        throw Magick::ErrorCorruptImage(warning.empty() ? "the image holds no pixels" : warning);
    }
}

Magick::Image Blank(const char* format) {
    Magick::Image image;
    image.quiet(false);
    image.subImage(0);
    image.subRange(1);
    image.magick(format);
    return image;
}

std::uint64_t BigEndian32(const std::uint8_t* bytes) {
    return (std::uint64_t{bytes[0]} << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

std::uint64_t LittleEndian(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// A WebP's size is in its first chunk: a lossy frame header, a lossless
// one, or the extended format's canvas.
bool WebpSize(const std::vector<std::uint8_t>& file, std::uint64_t& width, std::uint64_t& height) {
    if (file.size() < 30) {
        return false;
    }
    const std::uint8_t* chunk = file.data() + 12;
    const std::uint8_t* data = chunk + 8;
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        width = LittleEndian(data + 6, 2) & 0x3fff;
        height = LittleEndian(data + 8, 2) & 0x3fff;
        return true;
    }
    if (std::memcmp(chunk, "VP8L", 4) == 0) {
        const std::uint64_t bits = LittleEndian(data + 1, 4);
        width = (bits & 0x3fff) + 1;
        height = (bits >> 14 & 0x3fff) + 1;
        return true;
    }
    if (std::memcmp(chunk, "VP8X", 4) == 0) {
        width = LittleEndian(data + 4, 3) + 1;
        height = LittleEndian(data + 7, 3) + 1;
        return true;
    }
    return false;
}

// PNG, GIF and WebP say their size at a fixed place, and the library either
// gives no reason when it refuses one too large or decodes the pixels even
// when asked for the size alone: read here, straight from the file.
bool HeaderSize(const std::vector<std::uint8_t>& file, std::string_view format,
                std::uint64_t& width, std::uint64_t& height) {
    if (format == "WEBP") {
        return WebpSize(file, width, height);
    }
    if (format == "PNG" && file.size() >= 24 && std::memcmp(file.data() + 12, "IHDR", 4) == 0) {
        width = BigEndian32(file.data() + 16);
        height = BigEndian32(file.data() + 20);
        return true;
    }
    if (format == "GIF" && file.size() >= 10) {  // the logical screen
        width = LittleEndian(file.data() + 6, 2);
        height = LittleEndian(file.data() + 8, 2);
        return true;
    }
    return false;
}

bool TooLarge(std::uint64_t width, std::uint64_t height) {
    return width > MaxImageSide || height > MaxImageSide || width * height > MaxImagePixels;
}

// The size the file declares, read without decoding a pixel; refused before
// decoding when it is larger than any picture needs.
std::string SizeProblem(const std::vector<std::uint8_t>& file, const Magick::Blob& blob,
                        const char* format) {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    // A header that already says too much saves asking the library.
    if (!HeaderSize(file, format, width, height) || !TooLarge(width, height)) {
        Magick::Image image = Blank(format);
        std::string warning;
        ReadKeepingWarning(image, blob, true, warning);
        width = image.columns();
        height = image.rows();
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (TooLarge(width, height)) {
        return "the image is " + size + "; at most " + std::to_string(MaxImagePixels / 1000000) +
               " million pixels and " + std::to_string(MaxImageSide) + " on a side are converted";
    }
    if (width < MinImageSide || height < MinImageSide) {
        return "the image is " + size + "; it needs at least " + std::to_string(MinImageSide) +
               "x" + std::to_string(MinImageSide);
    }
    return "";
}

Magick::Blob BlobOf(const std::vector<std::uint8_t>& bytes) {
    return Magick::Blob(bytes.data(), bytes.size());
}

// The first frame, upright, opaque over black, in sRGB.
Magick::Image Decode(const Magick::Blob& blob, const char* format) {
    Magick::Image image = Blank(format);
    // A large JPEG is decoded at a half, a quarter or an eighth of its size
    // when both sides stay at least this large: still more than twice what
    // the shown part of the texture takes, and many times faster.
    image.defineValue("jpeg", "size", "512x512");
    std::string warning;
    ReadKeepingWarning(image, blob, false, warning);
    image.autoOrient();
    image.colorSpace(Magick::sRGBColorspace);
    if (image.matte()) {
        image.backgroundColor(Magick::Color("black"));
        image.alphaChannel(MagickCore::RemoveAlphaChannel);
    }
    image.type(Magick::TrueColorType);
    return image;
}

// The scale that takes the image into the region: large enough to fill it
// (crop) or small enough to fit in it (contain).
double PlacementScale(const Magick::Image& image, const SampledRegion& region, PictureFit fit) {
    const double across = static_cast<double>(region.Width()) / image.columns();
    const double down = static_cast<double>(region.Height()) / image.rows();
    return fit == PictureFit::Crop ? std::max(across, down) : std::min(across, down);
}

// Scales the image into the shown part of the texture, centred there, and
// fills the rest of the 256x256 texture with its mirror image, so nothing
// ends at a seam.
void Place(Magick::Image& image, PictureFit fit) {
    const SampledRegion region = FindSampledRegion();
    // The distortion averages each texel's footprint in the image; on a
    // photograph of many megapixels that footprint is large and slow to
    // average, so the image is first shrunk to twice the size it will have.
    constexpr double MostShrinkByDistortion = 0.5;
    const double first = PlacementScale(image, region, fit);
    if (first < MostShrinkByDistortion) {
        const double shrink = first / MostShrinkByDistortion;
        Magick::Geometry size(std::max<std::size_t>(1, std::lround(image.columns() * shrink)),
                              std::max<std::size_t>(1, std::lround(image.rows() * shrink)));
        size.aspect(true);  // exactly this size, whatever the rounding did to the ratio
        image.resize(size);
    }
    const double scale = PlacementScale(image, region, fit);
    const double arguments[] = {
        image.columns() / 2.0,
        image.rows() / 2.0,  // the image's centre
        scale,
        scale,
        0.0,  // no rotation
        region.CentreColumn(),
        region.CentreRow(),  // lands at the region's centre
    };
    image.virtualPixelMethod(Magick::MirrorVirtualPixelMethod);
    image.artifact("distort:viewport",
                   std::to_string(TextureSize) + "x" + std::to_string(TextureSize) + "+0+0");
    image.distort(Magick::ScaleRotateTranslateDistortion, 7, arguments);
    image.page(Magick::Geometry(TextureSize, TextureSize, 0, 0));
}

// Blurs the luminance (R + G + B) / 3, the renderer's height, and nothing
// else: in the Ohta colour space the first channel is exactly that mean.
void SmoothHeight(Magick::Image& image, double radius) {
    if (radius <= 0) {
        return;
    }
    image.colorSpace(Magick::OHTAColorspace);
    image.gaussianBlurChannel(Magick::RedChannel, 0, radius);
    image.colorSpace(Magick::sRGBColorspace);
}

using Rgb6 = std::array<std::uint8_t, 3>;

std::uint8_t To6Bits(std::uint8_t value) {
    return static_cast<std::uint8_t>((value * 63 + 127) / 255);
}

int Luminance(const Rgb6& colour) {
    return (ExpandComponent(colour[0]) + ExpandComponent(colour[1]) + ExpandComponent(colour[2])) /
           3;
}

// The image quantized to at most `colours` colours, without dithering: a
// dithered texture is noise in the relief. Pixels as 6-bit colours, which is
// what the picture can store.
std::vector<Rgb6> Quantize(const Magick::Image& image, std::size_t colours) {
    Magick::Image reduced = image;
    reduced.quantizeColors(colours);
    reduced.quantizeDither(false);
    reduced.quantizeDitherMethod(MagickCore::NoDitherMethod);
    reduced.quantize();
    std::vector<std::uint8_t> rgb(TextureBytes * 3);
    reduced.write(0, 0, TextureSize, TextureSize, "RGB", Magick::CharPixel, rgb.data());
    std::vector<Rgb6> pixels(TextureBytes);
    for (std::size_t i = 0; i < TextureBytes; ++i) {
        pixels[i] = {To6Bits(rgb[3 * i]), To6Bits(rgb[3 * i + 1]), To6Bits(rgb[3 * i + 2])};
    }
    return pixels;
}

std::size_t DistinctColours(const std::vector<Rgb6>& pixels) {
    std::vector<Rgb6> sorted = pixels;
    std::sort(sorted.begin(), sorted.end());
    return static_cast<std::size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

// Keeps the `wanted` colours that cover the most pixels and gives every
// other pixel the kept colour nearest to its own.
std::vector<Rgb6> KeepMostUsed(std::vector<Rgb6> pixels, std::size_t wanted) {
    std::map<Rgb6, std::size_t> counts;
    for (const Rgb6& pixel : pixels) {
        ++counts[pixel];
    }
    std::vector<std::pair<std::size_t, Rgb6>> byUse;
    for (const auto& [colour, count] : counts) {
        byUse.emplace_back(count, colour);
    }
    std::stable_sort(byUse.begin(), byUse.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    byUse.resize(std::min(wanted, byUse.size()));
    std::map<Rgb6, Rgb6> nearest;
    for (const auto& [colour, count] : counts) {
        int best = -1;
        for (const auto& [use, kept] : byUse) {
            int distance = 0;
            for (int c = 0; c < 3; ++c) {
                distance += (colour[c] - kept[c]) * (colour[c] - kept[c]);
            }
            if (best < 0 || distance < best) {
                best = distance;
                nearest[colour] = kept;
            }
        }
    }
    for (Rgb6& pixel : pixels) {
        pixel = nearest[pixel];
    }
    return pixels;
}

// Colours close in 8 bits can meet in 6, so asking the quantizer for 256
// may leave fewer. Ask for more, to the least that gives 256 or more 6-bit
// colours, and keep the 256 most used of those.
std::vector<Rgb6> QuantizeTo256(const Magick::Image& image) {
    constexpr std::size_t Wanted = 256;
    std::vector<Rgb6> fewer = Quantize(image, Wanted);
    if (DistinctColours(fewer) >= Wanted) {
        return fewer;
    }
    std::size_t low = Wanted;  // gives fewer than 256
    std::size_t high = 2048;
    std::vector<Rgb6> more = Quantize(image, high);
    if (DistinctColours(more) < Wanted) {
        return more;  // the image has no more colours than that
    }
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        std::vector<Rgb6> tried = Quantize(image, middle);
        if (DistinctColours(tried) < Wanted) {
            low = middle;
        } else {
            high = middle;
            more = std::move(tried);
        }
    }
    return KeepMostUsed(std::move(more), Wanted);
}

// The picture block: header, the colours darkest first (entry 0 is what the
// unpresented band of the screen shows), then the pixels as indices.
std::vector<std::uint8_t> Encode(const std::vector<Rgb6>& pixels) {
    std::vector<Rgb6> palette = pixels;
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    std::stable_sort(palette.begin(), palette.end(),
                     [](const Rgb6& a, const Rgb6& b) { return Luminance(a) < Luminance(b); });
    std::map<Rgb6, std::uint8_t> indexOf;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        indexOf[palette[i]] = static_cast<std::uint8_t>(i);
    }
    // Unused entries repeat the brightest colour; the shade table always
    // picks the lowest index of a colour, so they are never shown.
    palette.resize(256, palette.back());

    std::vector<std::uint8_t> components(PicturePaletteBytes);
    for (std::size_t i = 0; i < 256; ++i) {
        std::copy(palette[i].begin(), palette[i].end(), components.begin() + 3 * i);
    }
    std::vector<std::uint8_t> indices(TextureBytes);
    for (std::size_t i = 0; i < TextureBytes; ++i) {
        indices[i] = indexOf.at(pixels[i]);
    }
    std::vector<std::uint8_t> block(PictureBytes);
    EncodePicture(components.data(), indices.data(), block.data());
    return block;
}

}  // namespace

void PrepareImageLibrary() {
    InitializeLibrary();
}

void RemoveLibraryTemporaryFiles() {
    MagickCore::AsynchronousResourceComponentTerminus();
}

bool ConvertImage(const std::vector<std::uint8_t>& file, const ConversionOptions& options,
                  std::vector<std::uint8_t>& picture, std::string& error) {
    const char* format = FormatOf(file);
    if (format == nullptr) {
        error = "not a PNG, JPEG, GIF, BMP, WebP or TIFF image";
        return false;
    }
    InitializeLibrary();
    try {
        // Text chunks are dropped before the library sees them: nothing in
        // them is needed, and a compressed one can inflate to gigabytes.
        const Magick::Blob blob = std::string_view(format) == "PNG"
                                      ? BlobOf(WithoutPngText(file))
                                      : Magick::Blob(file.data(), file.size());
        error = SizeProblem(file, blob, format);
        if (!error.empty()) {
            return false;
        }
        Magick::Image image = Decode(blob, format);
        if (image.columns() < MinImageSide || image.rows() < MinImageSide) {
            error = "the image is " + std::to_string(image.columns()) + "x" +
                    std::to_string(image.rows()) + "; it needs at least " +
                    std::to_string(MinImageSide) + "x" + std::to_string(MinImageSide);
            return false;
        }
        Place(image, options.fit);
        SmoothHeight(image, options.smooth);
        picture = Encode(QuantizeTo256(image));
        return true;
    } catch (const Magick::Exception& failure) {
        error = Reason(failure);
        return false;
    } catch (const std::bad_alloc&) {
        error = "not enough memory to convert it";
        return false;
    }
}
