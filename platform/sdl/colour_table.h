// A palette in a window's pixel format, and the conversion of palette
// indices into pixels of one, two or four bytes with it.
//
// The conversion comes in one path per instruction set, chosen once by what
// the processor reports: AVX-512 (BW and VBMI: the table held in registers,
// looked up 64 pixels a step), AVX2 (eight pixels a step by gathers), and
// the portable loop. Every path writes the same bytes as the portable one.
#pragma once

#include <cstdint>
#include <span>

namespace platform::sdl {

struct ColourTable {
    // The pixel of each palette index, in its low 1, 2 or 4 bytes.
    alignas(64) std::uint32_t pixels[256] = {};
    // Byte b of every pixel, for paths that look bytes up a plane at a time.
    alignas(64) std::uint8_t planes[4][256] = {};

    // Sets entry i and its plane bytes.
    void Set(int index, std::uint32_t pixel);
};

// Writes `count` pixels of `bytesPerPixel` (1, 2 or 4) bytes for as many
// indices. The output need not be aligned, but rows that start on a cache
// line are written fastest.
using ConvertRow = void (*)(const ColourTable& table, const std::uint8_t* indices, int count,
                            void* output, int bytesPerPixel);

struct ConvertPath {
    const char* name;  // "avx512", "avx2", "portable"
    bool (*runs)();    // whether this processor runs it
    ConvertRow convert;
};

// Every path this build has, fastest first, those this processor does not
// run included; the last is the portable loop, which every processor runs.
std::span<const ConvertPath> ConvertPaths();

// The fastest path this processor runs, chosen on first use.
const ConvertPath& ChosenConvertPath();

// Converts with the chosen path.
inline void ConvertIndices(const ColourTable& table, const std::uint8_t* indices, int count,
                           void* output, int bytesPerPixel) {
    ChosenConvertPath().convert(table, indices, count, output, bytesPerPixel);
}

// Makes the pixels converted so far visible to other processes. The vector
// paths write rows of four-byte pixels that start on a cache line past the
// cache, since the memory goes to the display server next; such stores are
// only ordered by a fence. Called once after a batch of rows, before the
// server is told of them.
void FinishConverting();

}  // namespace platform::sdl
