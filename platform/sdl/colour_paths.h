// The conversion paths of colour_table.h, each in a file of its own built
// for its instruction set. Internal to the conversion.
#pragma once

#include "platform/sdl/colour_table.h"

namespace platform::sdl {

void ConvertPortable(const ColourTable& table, const std::uint8_t* indices, int count,
                     void* output, int bytesPerPixel);

// Each vector path and whether this processor runs it, defined in the
// path's own file, which only x86 builds compile.
#if defined(__x86_64__) || defined(__i386__)
void ConvertAvx2(const ColourTable& table, const std::uint8_t* indices, int count, void* output,
                 int bytesPerPixel);
bool Avx2Runs();
void ConvertAvx512(const ColourTable& table, const std::uint8_t* indices, int count,
                   void* output, int bytesPerPixel);
bool Avx512Runs();
#endif

}  // namespace platform::sdl
