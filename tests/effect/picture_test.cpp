/*
 * Checks the picture block layout shared by ExpandComponent, DecodePicture, PictureProblem and
 * EncodePicture: a PictureHeaderBytes header, then PicturePaletteBytes of stored palette
 * components, then TextureBytes of pixels. DecodePicture expands the palette into PaletteRgb and
 * copies the pixels into TextureTable without looking at the header. It refuses a block shorter
 * than PictureBytes without writing anything. PictureProblem is the strict check: it returns null
 * for a good block and otherwise a description of what is wrong. EncodePicture must produce a
 * block that passes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effect/effect.h"

namespace {

TEST(ExpandComponent, WidensSixBitsAndDropsTheTopTwo) {
    struct Case {
        int stored;
        int expanded;
    };
    const Case cases[] = {
        {0, 0},    {1, 4},  {15, 60}, {16, 65},   {31, 125}, {32, 130}, {48, 195},  {58, 235},
        {63, 255}, {64, 0}, {65, 4},  {127, 255}, {128, 0},  {200, 32}, {255, 255},
    };
    for (const Case& c : cases) {
        // Only the low six bits count, and a six-bit value v widens to v * 4 plus v's top two
        // bits. For example, 16 gives 64 + 1 = 65, 63 gives 252 + 3 = 255, and 200 keeps 8, which
        // gives 32.
        EXPECT_EQ(ExpandComponent(static_cast<std::uint8_t>(c.stored)), c.expanded)
            << "stored " << c.stored;
    }
}

// A full-length block with a header that is not a picture header at all,
// palette bytes 0, 1, 2, ... (above 63 too) and pixels that name their
// position.
std::vector<std::uint8_t> SampleBlock() {
    std::vector<std::uint8_t> block(PictureBytes);
    std::memcpy(block.data(), "NOPE\x01\x00\x07\x00\xFF\x05", PictureHeaderBytes);
    for (std::size_t i = 0; i < PicturePaletteBytes; ++i) {
        // Palette byte i holds i, so the values from 64 up exercise the dropping of the top two
        // bits.
        block[PictureHeaderBytes + i] = static_cast<std::uint8_t>(i);
    }
    for (std::size_t i = 0; i < TextureBytes; ++i) {
        // Adding i / 256 shifts each 256-byte row by its row number, so successive rows differ
        // instead of repeating 7 * column.
        block[PictureHeaderBytes + PicturePaletteBytes + i] =
            static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    return block;
}

class DecodePictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(PaletteRgb, 0xEE, sizeof PaletteRgb);
        std::memset(TextureTable, 0xEE, sizeof TextureTable);
    }
};

TEST_F(DecodePictureTest, ExpandsThePaletteAndCopiesThePixelsWhateverTheHeader) {
    const std::vector<std::uint8_t> block = SampleBlock();
    ASSERT_TRUE(DecodePicture(block.data(), block.size()));

    // Entry 5's stored components are 15, 16, 17; entry 21's are 63, 64, 65.
    EXPECT_EQ(PaletteRgb[15], 60);
    EXPECT_EQ(PaletteRgb[16], 65);
    // Byte 17 stores 17, which widens to 68 + 1 = 69.
    EXPECT_EQ(PaletteRgb[17], 69);
    EXPECT_EQ(PaletteRgb[63], 255);
    EXPECT_EQ(PaletteRgb[64], 0);
    EXPECT_EQ(PaletteRgb[65], 4);
    for (std::size_t i = 0; i < PicturePaletteBytes; ++i) {
        // Palette byte i sits at offset 10 + i, right after the 10-byte header copied above.
        ASSERT_EQ(PaletteRgb[i], ExpandComponent(block[10 + i])) << "palette byte " << i;
    }
    EXPECT_EQ(TextureTable[0], block[778]);
    // 66313 = 778 + TextureBytes - 1, so the pixels are 65536 bytes and the last byte of a full
    // block is its final pixel.
    EXPECT_EQ(TextureTable[TextureBytes - 1], block[66313]);
    EXPECT_EQ(std::memcmp(TextureTable, block.data() + 778, TextureBytes), 0);
}

TEST_F(DecodePictureTest, RejectsAShortBlockAndLeavesTheTablesAlone) {
    const std::vector<std::uint8_t> block = SampleBlock();
    EXPECT_FALSE(DecodePicture(block.data(), PictureBytes - 1));
    EXPECT_FALSE(DecodePicture(block.data(), 0));
    // A null pointer is refused even with a full length, just like a short block.
    EXPECT_FALSE(DecodePicture(nullptr, PictureBytes));
    for (std::uint8_t byte : PaletteRgb) {
        ASSERT_EQ(byte, 0xEE);
    }
    for (std::uint8_t byte : TextureTable) {
        ASSERT_EQ(byte, 0xEE);
    }
}

TEST_F(DecodePictureTest, AcceptsALongerBlockAndUsesItsFirstPicture) {
    std::vector<std::uint8_t> block = SampleBlock();
    // DecodePicture ignores the extra bytes after the pixels, whereas PictureProblem reports them,
    // as the one-byte-more case below shows.
    block.resize(PictureBytes + 100, 0x3F);
    ASSERT_TRUE(DecodePicture(block.data(), block.size()));
    EXPECT_EQ(std::memcmp(TextureTable, block.data() + 778, TextureBytes), 0);
}

// A block that passes the check: the header of a 256x256 256-colour picture
// stored as plain bytes, 6-bit palette components, any pixels.
std::vector<std::uint8_t> GoodBlock() {
    std::vector<std::uint8_t> block = SampleBlock();
    std::memcpy(block.data(), "RIX3\x00\x01\x00\x01\xAF\x00", PictureHeaderBytes);
    for (std::size_t i = 0; i < PicturePaletteBytes; ++i) {
        // Masking to 63 makes each stored component a six-bit value, which the check requires.
        block[PictureHeaderBytes + i] &= 63;
    }
    return block;
}

TEST(PictureProblem, AcceptsAWholePictureOfTheLayout) {
    const std::vector<std::uint8_t> block = GoodBlock();
    EXPECT_EQ(PictureProblem(block.data(), block.size()), nullptr);
}

// The encoder writes the header the check wants, and the palette and the
// pixels where the decoder reads them.
TEST(EncodePicture, WritesTheLayoutThatIsCheckedAndDecoded) {
    const std::vector<std::uint8_t> good = GoodBlock();
    const std::uint8_t* palette = good.data() + PictureHeaderBytes;
    std::vector<std::uint8_t> block(PictureBytes, 0xEE);
    // The second argument points just past the palette, where GoodBlock's pixels begin. The output
    // starts as 0xEE everywhere, so matching GoodBlock shows that every byte was written.
    EncodePicture(palette, palette + PicturePaletteBytes, block.data());
    EXPECT_EQ(block, good);
}

TEST(PictureProblem, NamesWhatIsWrongWithAnythingElse) {
    struct Case {
        const char* name;
        std::size_t offset;  // where the change goes
        std::vector<std::uint8_t> bytes;
        long sizeChange;
        const char* expected;  // part of the description
    };
    std::vector<std::uint8_t> noise(PictureBytes);
    // A linear congruential generator with a fixed seed gives the same noise on every run, and the
    // top byte of each state is used.
    std::uint32_t state = 99;
    for (std::uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    // Each case copies its bytes into a good block at offset, then grows or shrinks the block by
    // sizeChange. The expected text need only appear somewhere in the description. Going by the
    // case names, offsets 4 and 6 hold the width and height, 8 the palette type and 9 the storage
    // type.
    const Case cases[] = {
        {"random bytes", 0, noise, 0, "RIX3"},
        {"a GIF", 0, {'G', 'I', 'F', '8', '9', 'a', 0x80, 0x02, 0xE0, 0x01}, 0, "RIX3"},
        {"lower-case signature", 0, {'r', 'i', 'x', '3'}, 0, "RIX3"},
        {"older signature", 0, {'R', 'I', 'X', '2'}, 0, "RIX3"},
        {"65535 wide", 4, {0xFF, 0xFF}, 0, "256 pixels wide"},
        {"255 wide", 4, {0xFF, 0x00}, 0, "256 pixels wide"},
        {"65535 high", 6, {0xFF, 0xFF}, 0, "256 pixels high"},
        {"0 high", 6, {0x00, 0x00}, 0, "256 pixels high"},
        {"16-colour palette", 8, {0xAB}, 0, "palette type"},
        {"compressed", 9, {0x80}, 0, "storage type"},
        {"encrypted", 9, {0x40}, 0, "storage type"},
        {"one byte short", 0, {}, -1, "cut short"},
        {"header only", 0, {}, -static_cast<long>(PictureBytes - PictureHeaderBytes), "cut short"},
        {"one byte more", 0, {}, 1, "bytes after its pixels"},
        {"first component 64", 10, {64}, 0, "palette component"},
        {"last component 255", 777, {255}, 0, "palette component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> block = GoodBlock();
        std::copy(c.bytes.begin(), c.bytes.end(), block.begin() + static_cast<long>(c.offset));
        // The size changes after the bytes are copied, so a shrinking case still starts from a
        // whole good block. The header-only case leaves just PictureHeaderBytes.
        block.resize(static_cast<std::size_t>(static_cast<long>(block.size()) + c.sizeChange));
        const char* problem = PictureProblem(block.data(), block.size());
        ASSERT_NE(problem, nullptr);
        EXPECT_NE(std::string(problem).find(c.expected), std::string::npos) << problem;
    }
    // A null block and a 3-byte block, too short even to hold the 4-byte signature, must both be
    // reported.
    EXPECT_NE(PictureProblem(nullptr, 0), nullptr);
    EXPECT_NE(PictureProblem(GoodBlock().data(), 3), nullptr);
}

}  // namespace
