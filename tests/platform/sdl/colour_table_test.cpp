// Every conversion path this processor runs writes the bytes the portable
// loop writes: every palette entry in every vector lane, at every alignment
// of input and output, for widths with and without a partial last step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/sdl/colour_paths.h"
#include "platform/sdl/colour_table.h"

namespace platform::sdl {
namespace {

// Pixels with all 32 bits in use, so that a path that keeps a bit too many
// when narrowing to two or one bytes differs.
ColourTable RandomTable() {
    std::mt19937 random(20261213);
    ColourTable table;
    for (int i = 0; i < 256; ++i) {
        table.Set(i, static_cast<std::uint32_t>(random()));
    }
    return table;
}

TEST(ColourTable, SetFillsThePlanes) {
    ColourTable table;
    table.Set(7, 0x44332211u);
    EXPECT_EQ(table.pixels[7], 0x44332211u);
    EXPECT_EQ(table.planes[0][7], 0x11);
    EXPECT_EQ(table.planes[1][7], 0x22);
    EXPECT_EQ(table.planes[2][7], 0x33);
    EXPECT_EQ(table.planes[3][7], 0x44);
}

TEST(ColourTable, PortableWritesEachPixelsLowBytes) {
    ColourTable table;
    table.Set(1, 0xA1B2C3D4u);
    table.Set(2, 0x01020304u);
    const std::uint8_t indices[] = {2, 1, 1};
    struct Case {
        int bytesPerPixel;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {4, {0x04, 0x03, 0x02, 0x01, 0xD4, 0xC3, 0xB2, 0xA1, 0xD4, 0xC3, 0xB2, 0xA1}},
        {2, {0x04, 0x03, 0xD4, 0xC3, 0xD4, 0xC3}},
        {1, {0x04, 0xD4, 0xD4}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(c.expected.size() + 1, 0xEE);
        ConvertPortable(table, indices, 3, out.data(), c.bytesPerPixel);
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end() - 1), c.expected)
            << c.bytesPerPixel << " bytes a pixel";
        EXPECT_EQ(out.back(), 0xEE) << "written past the end";
    }
}

TEST(ColourTable, EveryPathWritesThePortableBytes) {
    const ColourTable table = RandomTable();
    // 640 + 63: ten whole steps of the widest path and the longest tail.
    constexpr int Longest = 703;
    constexpr int Guard = 64;
    std::vector<std::uint8_t> source(Longest + 64);
    // Each stretch of 256 indices holds every entry once, and consecutive
    // stretches put each entry in other lanes.
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint8_t>(i * 167 + i / 256 * 5);
    }
    std::vector<std::uint8_t> expected(Longest * 4 + 64 + Guard);
    // One line more, so that output offset 0 is a cache line's start: rows
    // from there take the paths' stores past the cache.
    std::vector<std::uint8_t> gotLines(expected.size() + 64);
    const std::span<std::uint8_t> got(
        gotLines.data() + (64 - reinterpret_cast<std::uintptr_t>(gotLines.data()) % 64) % 64,
        expected.size());
    std::string skipped;
    for (const ConvertPath& path : ConvertPaths()) {
        if (!path.runs()) {
            skipped += std::string(" ") + path.name;
            continue;
        }
        for (int bytesPerPixel : {1, 2, 4}) {
            for (int count : {0, 1, 7, 8, 31, 33, 64, 65, 256, 636, 640, Longest}) {
                for (int inAt = 0; inAt < 64; inAt += (count < 256 ? 1 : 7)) {
                    const int outAt = (inAt * 13) % 64;
                    std::memset(expected.data(), 0xEE, expected.size());
                    std::memset(got.data(), 0xEE, got.size());
                    ConvertPortable(table, source.data() + inAt, count, expected.data() + outAt,
                                    bytesPerPixel);
                    path.convert(table, source.data() + inAt, count, got.data() + outAt,
                                 bytesPerPixel);
                    FinishConverting();
                    const auto differ =
                        std::mismatch(got.begin(), got.end(), expected.begin()).first;
                    ASSERT_EQ(differ, got.end())
                        << "byte " << (differ - got.begin() - outAt) << " differs: " << path.name << ", " << bytesPerPixel << " bytes a pixel, " << count
                        << " pixels, input at " << inAt << ", output at " << outAt;
                }
            }
        }
    }
    if (!skipped.empty()) {
        std::printf("paths this processor does not run, not tested:%s\n", skipped.c_str());
    }
}

TEST(ColourTable, ChosenPathIsTheFastestThisProcessorRuns) {
    for (const ConvertPath& path : ConvertPaths()) {
        if (path.runs()) {
            EXPECT_STREQ(ChosenConvertPath().name, path.name);
            return;
        }
    }
    FAIL() << "no path runs here, not even the portable one";
}

}  // namespace
}  // namespace platform::sdl
