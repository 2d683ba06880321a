// The program's effect must produce exactly the bytes of the straightforward
// version kept in bench/: every table, and frames at scrolls that touch both
// ends of the doubled row map, on the embedded picture and on generated ones
// whose palettes stress the colour search (repeats, extremes, one colour).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "effect/effect.h"
#include "tests/support/baseline_effect.h"

// Test names and failures show the path by its name.
void PrintTo(const RenderPath& path, std::ostream* out) {
    *out << path.name;
}

namespace {

std::vector<std::uint8_t> EmbeddedPicture() {
    std::ifstream file(GLORP_PICTURE_FILE, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A picture block with random pixels and a palette of the given stored bytes.
std::vector<std::uint8_t> Picture(const std::vector<std::uint8_t>& storedPalette, unsigned seed) {
    std::vector<std::uint8_t> block(PictureBytes, 0);
    std::memcpy(block.data(), "RIX3", 4);
    std::copy(storedPalette.begin(), storedPalette.end(), block.begin() + PictureHeaderBytes);
    std::mt19937 random(seed);
    for (std::size_t i = PictureHeaderBytes + PicturePaletteBytes; i < PictureBytes; ++i) {
        block[i] = static_cast<std::uint8_t>(random());
    }
    return block;
}

using PaletteMaker = std::uint8_t (*)(int component, std::mt19937& random);

std::vector<std::uint8_t> StoredPalette(PaletteMaker make, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> palette(PicturePaletteBytes);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = make(static_cast<int>(i), random);
    }
    return palette;
}

struct Case {
    std::string name;
    std::vector<std::uint8_t> picture;
};

std::vector<Case> Pictures() {
    std::vector<Case> cases;
    cases.push_back({"embedded", EmbeddedPicture()});
    const struct {
        const char* name;
        PaletteMaker make;
    } palettes[] = {
        // Any stored byte, bits 6 and 7 included.
        {"random bytes",
         [](int, std::mt19937& r) {
             return static_cast<std::uint8_t>(r());
         }},
        // Eight colours, each repeated 32 times: ties everywhere.
        {"eight colours repeated",
         [](int c, std::mt19937&) {
             return static_cast<std::uint8_t>((c / 3 % 8) * 9 + c % 3);
         }},
        // Only the darkest and brightest components, in random mixes.
        {"extremes",
         [](int, std::mt19937& r) {
             return static_cast<std::uint8_t>(r() % 2 * 63);
         }},
        // A handful of near-white colours among black ones: long searches.
        {"sparse near white",
         [](int c, std::mt19937& r) {
             return static_cast<std::uint8_t>(c / 3 % 37 == 5 ? 55 + r() % 9 : 0);
         }},
        // A single colour everywhere: every entry is index 0.
        {"one colour",
         [](int, std::mt19937&) {
             return std::uint8_t{40};
         }},
    };
    unsigned seed = 1;
    for (const auto& palette : palettes) {
        cases.push_back({palette.name, Picture(StoredPalette(palette.make, seed), seed + 100)});
        ++seed;
    }
    return cases;
}

// The first differing index, or -1.
long FirstDifference(const std::uint8_t* ours, const std::uint8_t* theirs, std::size_t size) {
    const auto [a, b] = std::mismatch(ours, ours + size, theirs);
    return a == ours + size ? -1 : static_cast<long>(a - ours);
}

class SameBytesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        reference = std::make_unique<baseline::Tables>();
        baseline::BuildLightMap(*reference);
        baseline::BuildTexCoordMaps(*reference);
    }
    static void TearDownTestSuite() { reference.reset(); }

    static std::unique_ptr<baseline::Tables> reference;
};

std::unique_ptr<baseline::Tables> SameBytesTest::reference;

TEST_F(SameBytesTest, MapsMatchOverTablesThatHeldOtherBytes) {
    std::memset(LightMap, 0xA5, sizeof LightMap);
    std::memset(TexRowMap, 0xA5, sizeof TexRowMap);
    std::memset(TexColMap, 0xA5, sizeof TexColMap);
    BuildLightMap();
    BuildTexCoordMaps();
    EXPECT_EQ(FirstDifference(LightMap, reference->lightMap, LightMapBytes), -1);
    EXPECT_EQ(FirstDifference(TexRowMap, reference->texRowMap, sizeof TexRowMap), -1);
    EXPECT_EQ(FirstDifference(TexColMap, reference->texColMap, sizeof TexColMap), -1);
}

// Decodes the picture and builds the colour tables on both sides.
void BuildColourTables(const Case& c, baseline::Tables& reference) {
    ASSERT_EQ(c.picture.size(), PictureBytes);
    std::memset(GradientTable, 0xA5, sizeof GradientTable);
    std::memset(ShadeTable, 0xA5, sizeof ShadeTable);
    ASSERT_TRUE(DecodePicture(c.picture.data(), c.picture.size()));
    ASSERT_TRUE(baseline::DecodePicture(c.picture.data(), c.picture.size(), reference));
    BuildGradientTable();
    BuildShadeTable();
    baseline::BuildGradientTable(reference);
    baseline::BuildShadeTable(reference);
}

TEST_F(SameBytesTest, ColourTablesMatchForEveryPicture) {
    for (const Case& c : Pictures()) {
        SCOPED_TRACE(c.name);
        BuildColourTables(c, *reference);
        ASSERT_EQ(FirstDifference(PaletteRgb, reference->paletteRgb, sizeof PaletteRgb), -1);
        ASSERT_EQ(FirstDifference(TextureTable, reference->texture, TextureBytes), -1);
        EXPECT_EQ(FirstDifference(GradientTable, reference->gradient, TextureBytes), -1);
        EXPECT_EQ(FirstDifference(ShadeTable, reference->shade, TextureBytes), -1);
    }
}

// Every scroll row under the sanitizers would take minutes; every twentieth,
// with 479 and the folded ones below, still meets both ends of the doubled
// row map.
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned ScrollStep = 20;
#else
constexpr unsigned ScrollStep = 1;
#endif

// Renders every scroll row (or every step-th) on the chosen path and on the baseline, the
// outer band included, and the HeightBuffer with them; 480 and beyond fold
// back.
void ExpectSameFrames(baseline::Tables& reference, unsigned step = ScrollStep) {
    std::vector<std::uint8_t> ours(FrameBytes);
    std::vector<std::uint8_t> theirs(FrameBytes);
    std::vector<unsigned> scrolls;
    for (unsigned scroll = 0; scroll < FrameHeight; scroll += step) {
        scrolls.push_back(scroll);
    }
    scrolls.insert(scrolls.end(), {479u, 480u, 1234u});
    for (unsigned scroll : scrolls) {
        std::fill(ours.begin(), ours.end(), 0xA5);
        RenderFrameAtScroll(ours.data(), scroll);
        baseline::RenderFrameAtScroll(reference, theirs.data(), scroll);
        ASSERT_EQ(FirstDifference(HeightBuffer, reference.heightBuffer, FrameBytes), -1)
            << "scroll " << scroll;
        ASSERT_EQ(FirstDifference(ours.data(), theirs.data(), FrameBytes), -1)
            << "scroll " << scroll;
    }
}

class EveryPathTest : public SameBytesTest, public ::testing::WithParamInterface<RenderPath> {
protected:
    void SetUp() override {
        if (!GetParam().runs()) {
            GTEST_SKIP() << "skipped the " << GetParam().name
                         << " path: this processor does not run it";
        }
    }

    // Binds the tables as they stand now and takes the path under test.
    static void Prepare(const RenderPath& expected) {
        PrepareRenderer();
        ASSERT_TRUE(ChooseRenderPath(GetParam()));
        ASSERT_EQ(ActiveRenderPath(), expected);
    }
};

TEST_P(EveryPathTest, FramesMatchTheBaselineForEveryPicture) {
    BuildLightMap();
    BuildTexCoordMaps();
    for (const Case& c : Pictures()) {
        SCOPED_TRACE(c.name);
        BuildColourTables(c, *reference);
        Prepare(GetParam());
        ExpectSameFrames(*reference);
    }
}

// Light wherever the slopes point: every pixel is lit, each at its own level,
// so a path's handling of lit pixels meets full rows of them.
TEST_P(EveryPathTest, FramesMatchTheBaselineUnderALightMapOfNoise) {
    BuildTexCoordMaps();
    BuildColourTables(Pictures()[0], *reference);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < LightMapBytes; ++i) {
        LightMap[i] = reference->lightMap[i] = static_cast<std::uint8_t>(random());
    }
    ++TableGeneration;  // written by hand, like a builder would have
    Prepare(GetParam());
    ExpectSameFrames(*reference);
    // Every other test expects the built map.
    BuildLightMap();
    baseline::BuildLightMap(*reference);
}

// A GradientTable that the palette's luminance does not reproduce, by one
// entry or by all of them, must be read as it stands.
TEST_P(EveryPathTest, AnAlteredGradientTableTakesTheTablesPath) {
    BuildLightMap();
    BuildTexCoordMaps();
    const struct {
        const char* name;
        void (*alter)(std::uint8_t* gradient);
    } alterations[] = {
        {"one entry",
         [](std::uint8_t* gradient) {
             gradient[37 * 256 + 201] ^= 4;
         }},
        {"every entry",
         [](std::uint8_t* gradient) {
             std::memset(gradient, 255, TextureBytes);
         }},
    };
    for (const auto& alteration : alterations) {
        SCOPED_TRACE(alteration.name);
        BuildColourTables(Pictures()[0], *reference);
        alteration.alter(GradientTable);
        alteration.alter(reference->gradient);
        Prepare(TablesPath());
        ExpectSameFrames(*reference, std::max(ScrollStep, 16u));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, EveryPathTest, ::testing::ValuesIn(RenderPaths()),
                         [](const ::testing::TestParamInfo<RenderPath>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
