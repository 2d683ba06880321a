// The effect's program-wide tables. Static storage, so each holds zeros until
// the start-up step that builds it.
#include "effect/effect.h"

std::uint8_t PaletteRgb[PicturePaletteBytes];
// The vector renderers read the texture and the shade table as aligned
// 4-byte words, which the 64-byte alignment keeps inside the tables.
alignas(64) std::uint8_t TextureTable[TextureBytes];
std::uint8_t LightMap[LightMapBytes];
std::uint8_t TexRowMap[FrameWidth * FrameHeight * 2];
std::uint8_t TexColMap[FrameBytes];
std::uint8_t GradientTable[TextureBytes];
alignas(64) std::uint8_t ShadeTable[TextureBytes];
alignas(64) std::uint8_t HeightBuffer[FrameBytes];
unsigned TableGeneration;
