// The conversion of images into pictures, on small images made here: the
// layout, the palette, where the image lands and how its relief is smoothed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "effect/effect.h"
#include "convert/convert_image.h"
#include "convert/image_input.h"
#include "convert/sampled_region.h"
#include "tests/tools/convert/test_images.h"

namespace {

namespace fs = std::filesystem;
using converttest::Luminance;
using converttest::Rgb;
using converttest::Unpack;
using converttest::WriteImage;
using Bytes = std::vector<std::uint8_t>;

// Colours of a photo without its detail: smooth random blobs of colour.
Rgb PhotoLikeNoise(int x, int y) {
    const double fx = x / 23.0;
    const double fy = y / 17.0;
    auto wave = [&](double a, double b, double c) {
        return 0.5 + 0.25 * std::sin(a * fx + b * fy + c) +
               0.25 * std::sin(b * fx - a * fy + 2 * c);
    };
    // A little pixel noise on top, as a camera leaves it.
    const int grain = static_cast<int>((x * 7919u + y * 104729u) % 13) - 6;
    auto channel = [&](double value) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value * 255) + grain, 0, 255));
    };
    return {channel(wave(1.3, 0.7, 0.0)), channel(wave(0.9, 1.1, 1.0)),
            channel(wave(0.5, 1.7, 2.0))};
}

Rgb ColourGradient(int x, int y) {
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
            static_cast<std::uint8_t>(255 - (x + y) / 2)};
}

Rgb Checkerboard(int x, int y) {
    return (x / 16 + y / 16) % 2 == 0 ? Rgb{20, 20, 90} : Rgb{250, 200, 40};
}

class Conversion : public ::testing::Test {
protected:
    void SetUp() override {
        char work[] = "/tmp/glorp-convert-test-XXXXXX";
        ASSERT_NE(mkdtemp(work), nullptr);
        work_ = work;
    }
    void TearDown() override { fs::remove_all(work_); }

    Bytes Convert(const std::string& name, int width, int height,
                  const std::function<Rgb(int, int)>& colour, ConversionOptions options = {}) {
        const std::string path = (work_ / name).string();
        WriteImage(path, width, height, colour);
        Bytes file;
        Bytes picture;
        std::string error;
        EXPECT_TRUE(ReadImageFile(path, file, error)) << error;
        EXPECT_TRUE(ConvertImage(file, options, picture, error)) << name << ": " << error;
        return picture;
    }

    fs::path work_;
};

struct ImageCase {
    const char* file;
    int width;
    int height;
    Rgb (*colour)(int, int);
    bool enoughColours;  // has more than 256 colours, even at six bits
};

void PrintTo(const ImageCase& image, std::ostream* out) {
    *out << image.file;
}

class EveryFormat : public Conversion, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(EveryFormat, GivesAWholePictureWithItsColoursDarkestFirst) {
    const ImageCase& image = GetParam();
    const Bytes block = Convert(image.file, image.width, image.height, image.colour);
    ASSERT_EQ(block.size(), PictureBytes);
    EXPECT_EQ(PictureProblem(block.data(), block.size()), nullptr);

    const converttest::Picture picture = Unpack(block);
    std::set<std::tuple<int, int, int>> distinct;
    for (const Rgb& c : picture.palette) {
        distinct.insert({c.r, c.g, c.b});
        EXPECT_GE(Luminance(c), Luminance(picture.palette[0]));
    }
    if (image.enoughColours) {
        EXPECT_EQ(distinct.size(), 256u);
    }
    // Every index the texture uses is the first of its colour.
    for (std::uint8_t index : picture.texture) {
        const Rgb c = picture.palette[index];
        for (int earlier = 0; earlier < index; ++earlier) {
            const Rgb e = picture.palette[earlier];
            ASSERT_FALSE(e.r == c.r && e.g == c.g && e.b == c.b) << "index " << int(index);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, EveryFormat,
    ::testing::Values(ImageCase{"gradient.png", 256, 256, ColourGradient, true},
                      ImageCase{"gradient.bmp", 256, 256, ColourGradient, true},
                      ImageCase{"noise.jpg", 320, 240, PhotoLikeNoise, true},
                      ImageCase{"noise.webp", 240, 320, PhotoLikeNoise, true},
                      ImageCase{"checkerboard.gif", 200, 120, Checkerboard, false}),
    [](const auto& info) {
        std::string name = info.param.file;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// A red square in the middle of a white image is in the middle of the part
// of the texture that the maps sample, so the animation shows it; also from
// a photograph's size, which is decoded and shrunk in steps.
TEST_F(Conversion, TheImagesMiddleLandsWhereTheFramesShowIt) {
    struct Size {
        const char* file;
        int width;
        int height;
    };
    for (const Size size : {Size{"square.png", 300, 200}, Size{"square.jpg", 2400, 1600}}) {
        const int side = size.width / 10;
        const Bytes block = Convert(size.file, size.width, size.height, [&](int x, int y) {
            const bool inSquare =
                std::abs(x - size.width / 2) < side && std::abs(y - size.height / 2) < side;
            return inSquare ? Rgb{230, 10, 10} : Rgb{255, 255, 255};
        });
        ASSERT_EQ(block.size(), PictureBytes);
        const converttest::Picture picture = Unpack(block);
        auto isRed = [](const Rgb& c) {
            return c.r > 150 && c.g < 80 && c.b < 80;
        };

        const SampledRegion region = FindSampledRegion();
        const int middle = static_cast<int>(region.CentreRow()) * TextureSize +
                           static_cast<int>(region.CentreColumn());
        EXPECT_TRUE(isRed(picture.palette[picture.texture[middle]])) << size.file;

        ASSERT_TRUE(PrepareEffect(block.data(), block.size()));
        std::vector<std::uint8_t> frame(FrameBytes);
        RenderFrameAtScroll(frame.data(), 0);
        const auto red = std::count_if(frame.begin(), frame.end(), [&](std::uint8_t index) {
            return isRed(picture.palette[index]);
        });
        // The square covers a fifth of the shown texture's width and more of
        // its height; it takes a few percent of the screen.
        EXPECT_GT(red, static_cast<long>(FrameBytes / 100)) << size.file;
    }
}

// Crop fills the shown part and cuts a wide image's ends; contain keeps them.
TEST_F(Conversion, CropCutsAWideImagesEndsAndContainKeepsThem) {
    auto banded = [](int x, int) {
        return x < 20 ? Rgb{230, 0, 0} : x >= 380 ? Rgb{0, 0, 230} : Rgb{128, 128, 128};
    };
    const SampledRegion region = FindSampledRegion();
    auto countShown = [&](const Bytes& block, auto predicate) {
        const converttest::Picture picture = Unpack(block);
        int count = 0;
        for (int row = region.top; row <= region.bottom; ++row) {
            for (int column = region.left; column <= region.right; ++column) {
                count += predicate(picture.palette[picture.texture[row * TextureSize + column]]);
            }
        }
        return count;
    };
    auto isRed = [](const Rgb& c) {
        return c.r > 150 && c.b < 80;
    };
    auto isBlue = [](const Rgb& c) {
        return c.b > 150 && c.r < 80;
    };

    const Bytes cropped = Convert("wide.png", 400, 100, banded, {PictureFit::Crop, 0});
    EXPECT_EQ(countShown(cropped, isRed), 0);
    EXPECT_EQ(countShown(cropped, isBlue), 0);
    const Bytes contained = Convert("wide.png", 400, 100, banded, {PictureFit::Contain, 0});
    EXPECT_GT(countShown(contained, isRed), 0);
    EXPECT_GT(countShown(contained, isBlue), 0);
}

// The palette's distinct luminances in order: a step is one place in it.
std::vector<int> LuminanceSteps(const converttest::Picture& picture) {
    std::set<int> levels;
    for (std::uint8_t index : picture.texture) {
        levels.insert(Luminance(picture.palette[index]));
    }
    return {levels.begin(), levels.end()};
}

// Dithering would scatter neighbouring levels over a smooth gradient, a
// bumpy glare in the relief: along the gradient the levels only rise, one
// step at a time, and across it they stay within a step.
TEST_F(Conversion, ASmoothGradientIsQuantizedWithoutDithering) {
    for (double smooth : {0.0, DefaultSmoothRadius}) {
        const Bytes block =
            Convert("grey.png", 256, 192,
                    [](int x, int) {
                        return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x),
                                   static_cast<std::uint8_t>(x)};
                    },
                    {PictureFit::Crop, smooth});
        const converttest::Picture picture = Unpack(block);
        const std::vector<int> steps = LuminanceSteps(picture);
        auto step = [&](int row, int column) {
            const int level =
                Luminance(picture.palette[picture.texture[row * TextureSize + column]]);
            return static_cast<int>(std::lower_bound(steps.begin(), steps.end(), level) -
                                    steps.begin());
        };
        const SampledRegion region = FindSampledRegion();
        for (int row = region.top; row <= region.bottom; ++row) {
            for (int column = region.left; column <= region.right; ++column) {
                if (column > region.left) {
                    const int rise = step(row, column) - step(row, column - 1);
                    ASSERT_TRUE(rise == 0 || rise == 1)
                        << "smooth " << smooth << ", row " << row << ", column " << column;
                }
                if (row > region.top) {
                    ASSERT_LE(std::abs(step(row, column) - step(row - 1, column)), 1)
                        << "smooth " << smooth << ", row " << row << ", column " << column;
                }
            }
        }
    }
}

// The luminance is the relief's height: smoothing lowers the sum of the
// height differences between neighbours.
TEST_F(Conversion, SmoothingFlattensTheRelief) {
    std::vector<long> roughness;
    for (double smooth : {0.0, DefaultSmoothRadius, 4.0}) {
        const Bytes block =
            Convert("noise.png", 320, 240, PhotoLikeNoise, {PictureFit::Crop, smooth});
        const converttest::Picture picture = Unpack(block);
        long sum = 0;
        for (int row = 0; row < TextureSize; ++row) {
            for (int column = 1; column < TextureSize; ++column) {
                const int p = row * TextureSize + column;
                sum += std::abs(Luminance(picture.palette[picture.texture[p]]) -
                                Luminance(picture.palette[picture.texture[p - 1]]));
            }
        }
        roughness.push_back(sum);
    }
    EXPECT_GT(roughness[0], roughness[1]);
    EXPECT_GT(roughness[1], roughness[2]);
}

}  // namespace
