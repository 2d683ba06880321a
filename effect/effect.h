// The effect: an embedded 256x256 picture warped through two coordinate maps
// and shaded as a relief under a fixed light. Everything here is integer table
// work over program-wide, fixed-size byte tables that are built once at
// start-up and only read afterwards.
//
// The pure core (decoding, table builders, RenderFrameAtScroll) touches no
// platform service, so tools and tests can call it directly. The two entry
// points that reach the platform, LoadImageResource and RenderFrame, are
// declared in effect_entry.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// ---- Sizes ---------------------------------------------------------------

inline constexpr int FrameWidth = 640;
inline constexpr int FrameHeight = 480;
inline constexpr std::size_t FrameBytes = FrameWidth * FrameHeight;  // 307,200

inline constexpr int TextureSize = 256;
inline constexpr std::size_t TextureBytes = TextureSize * TextureSize;  // 65,536

inline constexpr int LightMapSize = 1280;
inline constexpr std::size_t LightMapBytes = LightMapSize * LightMapSize;

// The picture block: "RIX3", width, height, palette type, storage type,
// 256 palette entries of three 6-bit components, then 256 rows of 256 indices.
inline constexpr std::size_t PictureHeaderBytes = 10;
inline constexpr std::size_t PicturePaletteBytes = 768;
inline constexpr std::size_t PictureBytes =
    PictureHeaderBytes + PicturePaletteBytes + TextureBytes;  // 66,314
// The header's fields: the signature, the width and the height (16 bits,
// little-endian), the palette type and the storage type.
inline constexpr char PictureSignature[4] = {'R', 'I', 'X', '3'};
inline constexpr std::uint8_t PicturePaletteType = 0xAF;  // 256 colours of 6-bit components
inline constexpr std::uint8_t PictureStorageType = 0x00;  // plain bytes, no compression
inline constexpr std::uint8_t PictureLargestComponent = 63;

// Where the picture sits among the program's resources: type RT_RCDATA,
// identifier 106.
inline constexpr unsigned PictureResourceType = 10;
inline constexpr unsigned PictureResourceId = 106;

// ---- Program-wide tables -------------------------------------------------
// All hold zeros until the start-up step that builds them.

// The picture's palette widened to 8 bits: entry i is red, green, blue at 3i.
extern std::uint8_t PaletteRgb[PicturePaletteBytes];
// The picture's pixels, entry row * 256 + column.
extern std::uint8_t TextureTable[TextureBytes];
// Radial fall-off of light, 1280 rows of 1280; 255 at row 640, column 640.
extern std::uint8_t LightMap[LightMapBytes];
// Texture row of every screen pixel; rows 480..959 repeat rows 0..479 so a
// scrolled frame always reads 480 contiguous rows.
extern std::uint8_t TexRowMap[FrameWidth * FrameHeight * 2];
// Texture column of every screen pixel; does not scroll.
extern std::uint8_t TexColMap[FrameBytes];
// Counts the rebuilds of the tables the renderer derives its own from
// (LightMap, GradientTable, ShadeTable): each builder adds one, and the first
// frame after a change derives afresh. A new picture always comes with new
// colour tables, so the texture is covered by their count.
extern unsigned TableGeneration;
// Slope byte for an ordered pair of palette indices, entry hi * 256 + lo.
extern std::uint8_t GradientTable[TextureBytes];
// Palette index nearest to colour hi lightened by lo, entry hi * 256 + lo.
extern std::uint8_t ShadeTable[TextureBytes];
// The warped texture of the frame being rendered.
extern std::uint8_t HeightBuffer[FrameBytes];

// ---- Picture -------------------------------------------------------------

// Widens a stored 6-bit palette component to 8 bits; bits 6 and 7 are ignored.
std::uint8_t ExpandComponent(std::uint8_t stored);

// Decodes a picture block into PaletteRgb and TextureTable. The header is not
// examined. Returns false, touching nothing, when the block is shorter than
// PictureBytes.
bool DecodePicture(const std::uint8_t* block, std::size_t size);

// Writes a 256x256 picture block: the header, the PicturePaletteBytes 6-bit
// palette components, then the TextureBytes indices row by row, into the
// PictureBytes at block.
void EncodePicture(const std::uint8_t* palette, const std::uint8_t* indices, std::uint8_t* block);

// What keeps a file's bytes from being a picture in the uncompressed
// 256-colour "RIX3" layout, 256x256, exactly PictureBytes long with 6-bit
// palette components; null when they are one. DecodePicture trusts the
// embedded picture; a picture a user hands over is checked here first, and
// the text completes a sentence such as "picture 'a.rix' is not 256 pixels
// wide".
const char* PictureProblem(const std::uint8_t* block, std::size_t size);

// ---- Table builders (run once at start-up, in this order) -----------------

void BuildLightMap();
void BuildTexCoordMaps();
void BuildGradientTable();  // reads PaletteRgb
void BuildShadeTable();     // reads PaletteRgb

// The four builders above, in their order, once a picture is decoded.
void BuildEffectTables();

// Everything a frame needs, for tools, tests and benchmarks: decodes the
// picture, builds every table and prepares the renderer. Returns false,
// touching nothing, when the block is shorter than a picture. The program's
// own start-up keeps its fixed order of steps instead.
bool PrepareEffect(const std::uint8_t* block, std::size_t size);

// ---- Renderer ------------------------------------------------------------

// The animation's pace: the maps scroll one row every 10 ms, so a whole cycle
// of FrameHeight rows takes 4.8 s.
inline constexpr std::uint32_t MillisecondsPerScrollRow = 10;

// The scroll row for a clock reading in milliseconds.
unsigned ScrollForTime(std::uint32_t milliseconds);

// The renderer's inner loops come in paths, one per instruction set. Every
// path renders the same bytes for any tables. The tables path looks up every
// table as it stands and runs on any processor; the others replace the two
// GradientTable lookups by arithmetic on the palette's luminance and take the
// tables path for any frame whose GradientTable that arithmetic does not
// reproduce.
struct PathRows;  // a path's row operations, known to the renderer alone

struct RenderPath {
    const char* name;  // what GLORP_RENDER_PATH takes: "avx2", "tables"
    bool (*runs)();    // whether this processor (and its system) runs it
    const PathRows* rows;

    bool operator==(const RenderPath&) const = default;
};

// Every path this build has, fastest first, those this processor does not
// run included; the last is the tables path.
std::span<const RenderPath> RenderPaths();
const RenderPath& TablesPath();

// Binds the texture table for the renderer's lookup pass and chooses the
// fastest path this processor runs, or the one GLORP_RENDER_PATH names when
// the processor runs it; the variable is read here and nowhere else.
// Rendering before this has run is not allowed. It also forgets the tables
// derived from the texture, the colour tables and the LightMap, so call it
// again after changing a table by hand or decoding a picture without
// rebuilding the colour tables: the table builders mark what they rebuild, a
// direct write does not.
void PrepareRenderer();

// Chooses the path of the frames from now on. False, changing nothing, when
// the processor does not run it or it is none of RenderPaths().
bool ChooseRenderPath(const RenderPath& path);

// The path the next frame takes: the chosen one, or the tables path when the
// derived luminance does not reproduce the GradientTable. Derives the tables
// first when they are due, as a frame would.
const RenderPath& ActiveRenderPath();

// Renders one frame of 640x480 palette indices, rows 640 bytes apart, for
// the given scroll row (0..479; a larger value counts modulo 480). Writes
// every byte of target, the outer band of two rows and columns included:
// there, neighbours beyond the frame are taken from its nearest edge.
void RenderFrameAtScroll(std::uint8_t* target, unsigned scroll);
