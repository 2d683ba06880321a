/*
 * Helpers for the conversion tests. WriteImage fills a packed 8-bit RGB buffer row by row from the
 * colour callback and has ImageMagick save it at quality 95. Unpack reads the 256 three-byte
 * palette entries after the header through ExpandComponent, then copies TextureBytes of indices
 * that follow the palette.
 */
#include "tests/tools/convert/test_images.h"

#include <Magick++.h>

#include "effect/effect.h"

namespace converttest {

void WriteImage(const std::string& path, int width, int height,
                const std::function<Rgb(int, int)>& colour) {
    Magick::InitializeMagick(nullptr);
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    Magick::Image image(width, height, "RGB", Magick::CharPixel, rgb.data());
    image.quality(95);
    image.write(path);
}

Picture Unpack(const std::vector<std::uint8_t>& block) {
    Picture picture;
    for (int i = 0; i < 256; ++i) {
        // The block must hold at least the header, palette and texture bytes; its size is not
        // checked here.
        const std::uint8_t* stored = block.data() + PictureHeaderBytes + 3 * i;
        picture.palette.push_back(
            {ExpandComponent(stored[0]), ExpandComponent(stored[1]), ExpandComponent(stored[2])});
    }
    const auto pixels = block.begin() + PictureHeaderBytes + PicturePaletteBytes;
    picture.texture.assign(pixels, pixels + TextureBytes);
    return picture;
}

int Luminance(const Rgb& colour) {
    // Truncating average of the three channels; for example (10, 20, 31) sums to 61 and gives 20.
    return (colour.r + colour.g + colour.b) / 3;
}

}  // namespace converttest
