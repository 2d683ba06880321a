// The generator's picture, resources/picture.rix: its layout, its palette,
// and the look the effect depends on (colours by region, and softness, since
// the renderer lights luminance differences between pixels two apart).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>
#include <vector>

namespace {

// 10 header bytes + 768 palette bytes (256 × 3) + 65536 pixel bytes (256 × 256) = 66314.
constexpr std::size_t BlockBytes = 66314;
constexpr std::size_t PaletteOffset = 10;
// 10 + 3 × 256 = 778, so the pixels follow the palette directly.
constexpr std::size_t PixelOffset = 778;
constexpr int Size = 256;

// Plain ints, so Average can sum a 64 × 64 square of components up to 255 without overflow.
struct Rgb {
    int red;
    int green;
    int blue;
};

class Picture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Read once and shared by every test. A missing file leaves block empty, and the size
        // assertion in each test catches that.
        std::ifstream in(GLORP_PICTURE_FILE, std::ios::binary);
        block = std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    static int Stored(int index, int component) {
        // Component 0 is red, 1 green and 2 blue, as stored in the file, before widening.
        return block[PaletteOffset + 3 * index + component];
    }

    static Rgb Colour(int index) {
        const auto expand = [](int stored) {
            // Widens a stored value to 0..255 by repeating its top bits in the low two: 58 → 232 |
            // 3 = 235, and 63 → 255.
            return (stored << 2) | (stored >> 4);
        };
        return {expand(Stored(index, 0)), expand(Stored(index, 1)), expand(Stored(index, 2))};
    }

    static int Luminance(int index) {
        const Rgb c = Colour(index);
        // An integer mean, so it truncates: 235, 4, 4 give 81.
        return (c.red + c.green + c.blue) / 3;
    }

    // Row-major, with 256 bytes per row.
    static int Pixel(int x, int y) { return block[PixelOffset + Size * y + x]; }

    // Mean colour of the square of the given side whose top left is (x, y).
    static Rgb Average(int x, int y, int side) {
        Rgb sum{0, 0, 0};
        for (int row = y; row < y + side; ++row) {
            for (int column = x; column < x + side; ++column) {
                const Rgb c = Colour(Pixel(column, row));
                sum.red += c.red;
                sum.green += c.green;
                sum.blue += c.blue;
            }
        }
        const int count = side * side;
        // Each mean is truncated like Luminance.
        return {sum.red / count, sum.green / count, sum.blue / count};
    }

    // Mean absolute luminance difference between pixels dx, dy apart.
    static double MeanStep(int dx, int dy) {
        long total = 0;
        long count = 0;
        // Counts only pairs with both pixels inside: for (2, 0) that is 254 × 256 = 65024 pairs.
        for (int y = 0; y + dy < Size; ++y) {
            for (int x = 0; x + dx < Size; ++x) {
                total += std::abs(Luminance(Pixel(x, y)) - Luminance(Pixel(x + dx, y + dy)));
                ++count;
            }
        }
        return static_cast<double>(total) / static_cast<double>(count);
    }

    static inline std::vector<std::uint8_t> block;
};

TEST_F(Picture, HasTheRix3Layout) {
    // Every test checks the size first, because the accessors index block without bounds checks.
    ASSERT_EQ(block.size(), BlockBytes);
    const std::vector<std::uint8_t> header(block.begin(), block.begin() + PaletteOffset);
    EXPECT_EQ(header,
              (std::vector<std::uint8_t>{'R', 'I', 'X', '3', 0x00, 0x01, 0x00, 0x01, 0xAF, 0x00}));
}

TEST_F(Picture, PaletteHas256DistinctColoursWithComponentsFrom1To58) {
    ASSERT_EQ(block.size(), BlockBytes);
    std::set<std::tuple<int, int, int>> colours;
    for (int i = 0; i < 256; ++i) {
        for (int component = 0; component < 3; ++component) {
            // Bounds apply to stored values, before widening.
            EXPECT_GE(Stored(i, component), 1) << "entry " << i;
            EXPECT_LE(Stored(i, component), 58) << "entry " << i;
        }
        colours.emplace(Stored(i, 0), Stored(i, 1), Stored(i, 2));
    }
    // The set drops duplicates, so 256 means no two entries share a colour.
    EXPECT_EQ(colours.size(), 256u);
}

TEST_F(Picture, LuminancesRangeFromAbout10ToAbout227) {
    ASSERT_EQ(block.size(), BlockBytes);
    std::vector<int> luminances;
    for (int i = 0; i < 256; ++i) {
        luminances.push_back(Luminance(i));
    }
    const auto [darkest, brightest] = std::minmax_element(luminances.begin(), luminances.end());
    // These bounds apply to widened, truncated luminances.
    EXPECT_GE(*darkest, 6);
    EXPECT_LE(*darkest, 14);
    EXPECT_GE(*brightest, 220);
    EXPECT_LE(*brightest, 234);
}

// Under DirectDraw the two-pixel band around each monitor shows entry 0.
TEST_F(Picture, EntryZeroIsTheDarkestColour) {
    ASSERT_EQ(block.size(), BlockBytes);
    const auto sum = [](int index) {
        return Stored(index, 0) + Stored(index, 1) + Stored(index, 2);
    };
    for (int i = 1; i < 256; ++i) {
        // Stored sums must be strictly greater, so entry 0 alone is darkest. Luminance only needs
        // ≤ because truncation can make different sums tie.
        EXPECT_LT(sum(0), sum(i)) << "entry " << i;
        EXPECT_LE(Luminance(0), Luminance(i)) << "entry " << i;
    }
}

TEST_F(Picture, UsesEveryIndexEquallyOften) {
    ASSERT_EQ(block.size(), BlockBytes);
    std::array<int, 256> uses{};
    // The pixel bytes run from 778 to the end: 65536 pixels over 256 indices gives 256 each.
    for (std::size_t p = PixelOffset; p < BlockBytes; ++p) {
        ++uses[block[p]];
    }
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(uses[i], 256) << "index " << i;
    }
}

TEST_F(Picture, GreenTowardsTheCornersBlueAndWhiteInTheMiddle) {
    ASSERT_EQ(block.size(), BlockBytes);
    // The four 48-pixel squares are tested at the picture's corners.
    constexpr int Corner = 48;
    for (const auto& [x, y] : {std::pair{0, 0},
                               {Size - Corner, 0},
                               {0, Size - Corner},
                               {Size - Corner, Size - Corner}}) {
        const Rgb corner = Average(x, y, Corner);
        // Integer 3 / 2: with red 100, green must exceed 150.
        EXPECT_GT(corner.green, corner.red * 3 / 2) << "corner at " << x << ", " << y;
        EXPECT_GT(corner.green, corner.blue * 3 / 2) << "corner at " << x << ", " << y;
    }
    // A 64-pixel square centred on the picture, starting at 96, 96.
    const Rgb middle = Average(Size / 2 - 32, Size / 2 - 32, 64);
    EXPECT_GT(middle.blue, middle.red + 20);
    EXPECT_GE(middle.blue, middle.green);
    // The mean of the three averaged components must be above 170, so the middle is bright.
    EXPECT_GT((middle.red + middle.green + middle.blue) / 3, 170);
}

TEST_F(Picture, NeighboursDifferLittleInLuminance) {
    ASSERT_EQ(block.size(), BlockBytes);
    // Adjacent pixels must average under 4 luminance steps apart.
    EXPECT_LT(MeanStep(1, 0), 4.0);
    EXPECT_LT(MeanStep(0, 1), 4.0);
    // The renderer compares pixels two apart; steps there must stay well
    // below the 32 at which its slope saturates.
    EXPECT_LT(MeanStep(2, 0), 8.0);
    EXPECT_LT(MeanStep(0, 2), 8.0);
}

}  // namespace
