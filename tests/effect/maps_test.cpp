/*
 * Checks the light map and the two texture coordinate maps built by BuildLightMap and
 * BuildTexCoordMaps. Each map is built once and copied, and every test reads the copies. The tests
 * cover spot values, dark regions, symmetries, and whole-map counts, sums and ranges that a
 * one-unit change anywhere would move. The light map is a square symmetric about cell (640, 640).
 * The coordinate maps give a texture row and column for each screen pixel, and the row map holds
 * its frame's pattern twice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "effect/effect.h"

namespace {

// Other tests overwrite the program-wide maps, so the built maps are kept in
// copies made once.
const std::vector<std::uint8_t>& BuiltLightMap() {
    // The static local runs the lambda on the first call only, so later BuildLightMap calls or
    // writes by other tests do not change the copy.
    static const std::vector<std::uint8_t> map = [] {
        BuildLightMap();
        return std::vector<std::uint8_t>(LightMap, LightMap + LightMapBytes);
    }();
    return map;
}

struct BuiltTexCoords {
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> columns;
};

const BuiltTexCoords& BuiltTexCoordMaps() {
    static const BuiltTexCoords maps = [] {
        BuildTexCoordMaps();
        // The row map is copied at 2 * FrameBytes and the column map at FrameBytes.
        return BuiltTexCoords{std::vector<std::uint8_t>(TexRowMap, TexRowMap + 2 * FrameBytes),
                              std::vector<std::uint8_t>(TexColMap, TexColMap + FrameBytes)};
    }();
    return maps;
}

int Light(int row, int column) {
    // Row-major: row 640, column 630 is entry 640 * LightMapSize + 630.
    return BuiltLightMap()[row * LightMapSize + column];
}

TEST(LightMap, CentreRowFallsOffBy2PerStep) {
    // Moving away from the centre along its row, values drop by 2 per column. Each side repeats
    // 247 once, and the three middle cells are all 255.
    const int expected[] = {239, 241, 243, 245, 247, 247, 249, 251, 253, 255, 255,
                            255, 253, 251, 249, 247, 247, 245, 243, 241, 239};
    for (int k = 0; k < 21; ++k) {
        EXPECT_EQ(Light(640, 630 + k), expected[k]) << "column " << 630 + k;
    }
    for (int r = 639; r <= 641; ++r) {
        for (int k = 639; k <= 641; ++k) {
            EXPECT_EQ(Light(r, k), 255) << r << ", " << k;
        }
    }
}

TEST(LightMap, SampleCells) {
    struct Case {
        int row;
        int column;
        int light;
    };
    // On the centre row, light is non-zero only strictly between columns 480 and 800, that is,
    // within 160 of the centre. The corners at (0, 0) and (1279, 1279) are dark.
    const Case cases[] = {
        {640, 480, 0},   {640, 481, 1},   {640, 482, 3},   {640, 500, 31},
        {640, 560, 127}, {640, 600, 191}, {640, 700, 159}, {640, 799, 1},
        {640, 800, 0},   {436, 436, 0},   {0, 0, 0},       {1279, 1279, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Light(c.row, c.column), c.light) << c.row << ", " << c.column;
    }
}

TEST(LightMap, DarkOutsideTheDisc) {
    for (int k = 0; k < LightMapSize; ++k) {
        ASSERT_EQ(Light(0, k), 0) << "row 0, column " << k;
        ASSERT_EQ(Light(k, 0), 0) << "column 0, row " << k;
        // Column 480 and column 800 are included in the dark range, matching the zero sample cases
        // at both.
        if (k <= 480 || k >= 800) {
            ASSERT_EQ(Light(640, k), 0) << "row 640, column " << k;
        }
    }
}

TEST(LightMap, SymmetricAboutTheCentreAndTheDiagonal) {
    for (int a = -639; a <= 639; ++a) {
        for (int b = -639; b <= 639; ++b) {
            const int value = Light(640 + a, 640 + b);
            // The three checks cover reflection across the centre row, across the centre column
            // and across the diagonal. Together they give the eight-fold symmetry of a shape
            // centred at (640, 640).
            ASSERT_EQ(Light(640 - a, 640 + b), value) << a << ", " << b;
            ASSERT_EQ(Light(640 + a, 640 - b), value) << a << ", " << b;
            ASSERT_EQ(Light(640 + b, 640 + a), value) << a << ", " << b;
        }
    }
}

TEST(LightMap, CountAndSumOfTheWholeMap) {
    const std::vector<std::uint8_t>& map = BuiltLightMap();
    // The count of lit cells and the total of all values pin the whole map at once, beyond the
    // sampled cells.
    EXPECT_EQ(std::count_if(map.begin(), map.end(), [](std::uint8_t v) { return v != 0; }), 80425);
    EXPECT_EQ(std::accumulate(map.begin(), map.end(), 0L), 6900987L);
}

TEST(TexCoordMaps, SamplePixels) {
    struct Case {
        int screenRow;
        int screenColumn;
        int textureRow;
        int textureColumn;
    };
    const Case cases[] = {
        {0, 0, 171, 60},      // every phase 0
        {240, 320, 116, 3},   // half-way phases
        {0, 80, 122, 84},     // a sine at a quarter turn: 65535, not 65536
        {479, 639, 170, 60},  // the last pixel
    };
    const BuiltTexCoords& maps = BuiltTexCoordMaps();
    for (const Case& c : cases) {
        // Both maps are indexed by screen row times FrameWidth plus column. Only the row map's
        // first frame is read here.
        const int p = c.screenRow * FrameWidth + c.screenColumn;
        EXPECT_EQ(maps.rows[p], c.textureRow) << c.screenRow << ", " << c.screenColumn;
        EXPECT_EQ(maps.columns[p], c.textureColumn) << c.screenRow << ", " << c.screenColumn;
    }
}

TEST(TexCoordMaps, RowMapHoldsItsPatternTwice) {
    const BuiltTexCoords& maps = BuiltTexCoordMaps();
    EXPECT_TRUE(std::equal(maps.rows.begin(), maps.rows.begin() + FrameBytes,
                           maps.rows.begin() + FrameBytes));
}

// A rounder angle unit, or rounding instead of truncation, moves dozens of
// bytes by one and shows in the sums.
TEST(TexCoordMaps, SumsAndRanges) {
    const BuiltTexCoords& maps = BuiltTexCoordMaps();
    const auto baseEnd = maps.rows.begin() + FrameBytes;
    // Only the row map's first frame is summed, since the second must equal it. Rows span 22 to
    // 230 and columns 3 to 123, so neither map reaches 0 or 255.
    EXPECT_EQ(std::accumulate(maps.rows.begin(), baseEnd, 0L), 39167935L);
    EXPECT_EQ(std::accumulate(maps.columns.begin(), maps.columns.end(), 0L), 19507347L);
    EXPECT_EQ(*std::min_element(maps.rows.begin(), baseEnd), 22);
    EXPECT_EQ(*std::max_element(maps.rows.begin(), baseEnd), 230);
    EXPECT_EQ(*std::min_element(maps.columns.begin(), maps.columns.end()), 3);
    EXPECT_EQ(*std::max_element(maps.columns.begin(), maps.columns.end()), 123);
}

}  // namespace
