// What one conversion of a user's image may cost. An image file is a few
// bytes that can declare billions of pixels or inflate to gigabytes, so the
// size it declares is checked before any pixel is decoded, the image
// library gets limits of its own (set here, whatever the system's policy
// file says), and the converting process runs under caps that end it if
// all of that still falls short.
#pragma once

#include <cstdint>

// Width x height as the file declares it. A 24-megapixel photograph
// (6000x4000) converts; 40 million pixels is 8000x5000.
inline constexpr std::uint64_t MaxImagePixels = 40'000'000;
// Either side, whatever the other.
inline constexpr std::uint64_t MaxImageSide = 20'000;

// The image library's pixels: this much in memory (a system policy may set
// less), then in its temporary files, mapped or not, up to a total on disk.
// A 24-megapixel PNG takes 192 MB at the library's 16 bits a channel.
inline constexpr std::uint64_t LibraryMemoryBytes = std::uint64_t{256} << 20;
inline constexpr std::uint64_t LibraryMapBytes = std::uint64_t{512} << 20;
inline constexpr std::uint64_t LibraryDiskBytes = std::uint64_t{1} << 30;
// The image library gives up after this many seconds of work.
inline constexpr unsigned LibrarySeconds = 20;

// The converting process: its address space, and its processor time (the
// kernel ends it past that).
inline constexpr std::uint64_t ProcessAddressSpaceBytes = std::uint64_t{2} << 30;
inline constexpr unsigned ProcessCpuSeconds = 30;

// Caps the calling process's address space and processor time. The
// address-space cap is left out in a sanitizer build, whose shadow memory
// alone is larger.
void LimitConversionProcess();
