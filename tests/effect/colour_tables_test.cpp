/*
 * Checks the gradient and shade tables that BuildGradientTable and BuildShadeTable derive from the
 * program-wide PaletteRgb. Each is a 256 by 256 table, indexed as first index times 256 plus
 * second. Each test writes the palette itself, builds, and then reads single entries or scans a
 * whole table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "effect/effect.h"

namespace {

struct Colour {
    int index;
    int red;
    int green;
    int blue;
};

// Every entry black except the ones given.
void SetPalette(std::initializer_list<Colour> colours) {
    // PaletteRgb is program-wide and keeps whatever colours earlier tests left in it, so it is
    // cleared before the given entries are set.
    std::memset(PaletteRgb, 0, sizeof PaletteRgb);
    for (const Colour& c : colours) {
        PaletteRgb[3 * c.index] = static_cast<std::uint8_t>(c.red);
        PaletteRgb[3 * c.index + 1] = static_cast<std::uint8_t>(c.green);
        PaletteRgb[3 * c.index + 2] = static_cast<std::uint8_t>(c.blue);
    }
}

// 256 distinct colours with luminances spread over the whole range.
void SetDistinctPalette() {
    for (int i = 0; i < 256; ++i) {
        PaletteRgb[3 * i] = static_cast<std::uint8_t>(i);
        // Red alone already differs for each i; multiplying by 37 and keeping the low byte
        // scatters green across the range.
        PaletteRgb[3 * i + 1] = static_cast<std::uint8_t>((i * 37) & 255);
        PaletteRgb[3 * i + 2] = static_cast<std::uint8_t>(255 - i);
    }
}

TEST(GradientTable, SlopeBetweenGivenColours) {
    SetPalette({
        {1, 31, 31, 31},
        {2, 32, 32, 32},
        {3, 33, 33, 33},
        {4, 1, 1, 0},        // luminance 0: the remainder is dropped
        {5, 255, 255, 254},  // luminance 254
        {6, 255, 255, 255},
    });
    BuildGradientTable();
    struct Case {
        int hi;
        int lo;
        int slope;
    };
    // The cases fit a slope of 4 times (luminance of lo minus luminance of hi) plus 128, clamped
    // into 0..255. For hi 0 and lo 1 that gives 4 * 31 + 128 = 252. For hi 5 and lo 6 it gives 4 *
    // 1 + 128 = 132. A rise of 32 would give 256, which shows as 255.
    const Case cases[] = {
        {0, 1, 252},             // rise of 31, the greatest unclamped value
        {0, 2, 255},             // rise of 32 jumps to 255
        {1, 0, 4},   {2, 0, 0},  // exactly 4 * -32 + 128
        {3, 0, 0},               // -4, raised to 0
        {0, 4, 128}, {4, 0, 128}, {5, 6, 132}, {6, 5, 124}, {0, 6, 255}, {6, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GradientTable[c.hi * 256 + c.lo], c.slope) << c.hi << ", " << c.lo;
    }
}

TEST(GradientTable, LevelOnTheDiagonalAndOnlyStepsOfFourOr255) {
    SetDistinctPalette();
    BuildGradientTable();
    // Equal luminances give a rise of 0, so every diagonal entry is the level value 128.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(GradientTable[i * 256 + i], 128) << i;
    }
    for (int n = 0; n < 65536; ++n) {
        const int slope = GradientTable[n];
        // The level 128 and each step of 4 are multiples of four, and so is the clamp at 0; only
        // the clamp at the top can give an entry that is not.
        ASSERT_TRUE(slope % 4 == 0 || slope == 255) << "entry " << n << " is " << slope;
    }
}

struct ShadeCase {
    const char* what;
    std::initializer_list<Colour> palette;
    int hi;
    int light;
    int shade;
};

TEST(ShadeTable, NearestColourAfterLightening) {
    // The target is entry hi with light added to each component. In the first two cases that is 60
    // + 40 = 100. In the third, 200 + 100 saturates to 255, which gives exactly entry 4's colour.
    const ShadeCase cases[] = {
        // Target (100, 100, 100): the largest component difference is 8 for
        // entry 5 and 11 for entry 9; a sum or Euclidean distance picks 9.
        {"largest component difference",
         {{1, 60, 60, 60}, {5, 108, 108, 108}, {9, 100, 100, 111}},
         1,
         40,
         5},
        {"tie goes to the lowest index",
         {{1, 60, 60, 60}, {3, 90, 100, 100}, {7, 110, 105, 100}},
         1,
         40,
         3},
        {"components saturate at 255", {{2, 200, 100, 50}, {4, 255, 200, 150}}, 2, 100, 4},
        {"light 0 finds the first entry of the same colour",
         {{3, 10, 20, 30}, {8, 10, 20, 30}},
         8,
         0,
         3},
    };
    for (const ShadeCase& c : cases) {
        SetPalette(c.palette);
        BuildShadeTable();
        EXPECT_EQ(ShadeTable[c.hi * 256 + c.light], c.shade) << c.what;
    }
}

TEST(ShadeTable, Light0KeepsDistinctColoursAndLight255IsWhite) {
    SetDistinctPalette();
    BuildShadeTable();
    for (int hi = 0; hi < 256; ++hi) {
        // With light 0 the target is the colour itself, and in a palette of distinct colours only
        // its own index matches it.
        EXPECT_EQ(ShadeTable[hi * 256], hi) << hi;
    }

    // Light 255 saturates every component, so the target is white for every hi. Entries 10 and 20
    // both differ from it by at most 5 on any component, and the lower index wins. Entry 30
    // differs by 15, and the black entries by 255.
    SetPalette({{10, 250, 251, 250}, {20, 250, 251, 250}, {30, 240, 255, 255}});
    BuildShadeTable();
    for (int hi = 0; hi < 256; ++hi) {
        EXPECT_EQ(ShadeTable[hi * 256 + 255], 10) << hi;
    }
}

}  // namespace
