// Writes the conversion fuzzer's first inputs into a folder: the hostile
// images of the tests and one small image of every format read.
#include <Magick++.h>

#include <cstdio>
#include <string>

#include "tests/tools/convert/hostile_images.h"

int main(int argc, char** argv) {
    // Exactly one argument is taken; any other count prints the usage line and exits with status
    // 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    using namespace converttest;
    // The hostile seeds are built as raw bytes and written before ImageMagick is started; the
    // first argument of JpegDeclaring picks progressive over baseline, as the file names show.
    WriteBytes(folder + "/progressive-65500.jpg", JpegDeclaring(true, 65500, 65500));
    WriteBytes(folder + "/baseline-65500.jpg", JpegDeclaring(false, 65500, 65500));
    WriteBytes(folder + "/lossless-15999x8000.webp", LosslessWebpDeclaring(15999, 8000));
    // 64 shifted left by 20 is 67108864 bytes, the 64 MiB the file name states.
    WriteBytes(folder + "/text-64mib.png", PngWithTextInflatingTo(std::uint64_t{64} << 20));
    WriteBytes(folder + "/huge.png", PngDeclaring(65535, 65535));
    WriteBytes(folder + "/huge.gif", GifDeclaring(65535, 65535));
    WriteBytes(folder + "/huge.tif", TiffDeclaring(60000, 60000));
    Magick::InitializeMagick(nullptr);
    // One 24 x 20 orange image with a circle about (12, 10) through (4, 4), saved once per
    // extension; ImageMagick chooses the encoder from the extension.
    for (const char* format : {"png", "jpg", "gif", "bmp", "webp", "tif"}) {
        Magick::Image image(Magick::Geometry(24, 20), Magick::Color("orange"));
        image.draw(Magick::DrawableCircle(12, 10, 4, 4));
        image.write(folder + "/small." + format);
    }
    return 0;
}
