/*
 * Builds small image files whose headers declare sizes or contents that their data does not back,
 * for tests of the conversion. JPEG and lossless WebP files start as a 16 by 16 orange image
 * encoded by ImageMagick, and their encoded dimensions are overwritten in place. A PNG gets a zTXt
 * chunk that inflates to a chosen number of bytes. PNG, GIF and TIFF files are also written byte
 * by byte, declaring any size while carrying only a few bytes of pixels; WriteBytes stores any of
 * them.
 */
#include "tests/tools/convert/hostile_images.h"

#include <Magick++.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace converttest {

namespace {

void Append32(Bytes& bytes, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        // Big-endian for PNG, little-endian for TIFF: 0x01020304 goes out as 01 02 03 04 or 04 03
        // 02 01.
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void Append16(Bytes& bytes, std::uint16_t value) {  // little-endian
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendText(Bytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

Bytes Encoded(const char* format, bool progressive) {
    Magick::InitializeMagick(nullptr);
    Magick::Image image(Magick::Geometry(16, 16), Magick::Color("orange"));
    image.magick(format);
    // Matters only for WEBP output, where it makes the encoder write the VP8L chunk that
    // LosslessWebpDeclaring searches for.
    image.defineValue("webp", "lossless", "true");
    if (progressive) {
        // Plane interlacing makes the JPEG progressive, so its frame header marker is 0xC2 rather
        // than 0xC0.
        image.interlaceType(Magick::PlaneInterlace);
    }
    Magick::Blob blob;
    image.write(&blob);
    const auto* data = static_cast<const std::uint8_t*>(blob.data());
    return Bytes(data, data + blob.length());
}

void AppendPngChunk(Bytes& png, const std::string& type, const Bytes& data) {
    // A chunk is length, type, data, then a CRC computed over type and data only.
    Append32(png, static_cast<std::uint32_t>(data.size()), true);
    Bytes typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    Append32(png, static_cast<std::uint32_t>(crc32(0, typed.data(), typed.size())), true);
}

// Deflates that many zero bytes into a zlib stream, a megabyte at a time.
Bytes DeflatedZeros(std::uint64_t count) {
    // Zeroed allocator fields select zlib's defaults, as deflateInit requires.
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const Bytes zeros(1 << 20, 0);
    Bytes out;
    Bytes chunk(1 << 16);
    // 2.5 MiB goes in as 1 MiB, 1 MiB, then 0.5 MiB with Z_FINISH; a count of 0 finishes at once
    // with a valid empty stream.
    for (std::uint64_t left = count;;) {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        left -= take;
        stream.next_in = const_cast<std::uint8_t*>(zeros.data());
        stream.avail_in = static_cast<uInt>(take);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        // A completely filled 64 KiB buffer may mean more output is waiting, so deflate is called
        // again until it leaves room.
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            result = deflate(&stream, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        // When finishing needs more calls, the loop runs again with nothing left to take and
        // Z_FINISH still set.
        if (flush == Z_FINISH && result == Z_STREAM_END) {
            break;
        }
    }
    deflateEnd(&stream);
    return out;
}

}  // namespace

Bytes JpegDeclaring(bool progressive, int width, int height) {
    Bytes jpeg = Encoded("JPEG", progressive);
    const std::uint8_t frame = progressive ? 0xc2 : 0xc0;
    // i + 9 < size keeps the writes up to i + 8 inside the file.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xff && jpeg[i + 1] == frame) {
            // Marker, length, precision, then height and width, big-endian.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            // Only the low 16 bits are stored: 70000 is written as 4464.
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    throw std::runtime_error("the encoder wrote no frame header");
}

Bytes LosslessWebpDeclaring(int width, int height) {
    Bytes webp = Encoded("WEBP", false);
    for (std::size_t i = 0; i + 13 < webp.size(); ++i) {
        // The VP8L tag is followed by a four-byte chunk size and then the signature byte at i + 8.
        if (std::memcmp(webp.data() + i, "VP8L", 4) == 0 && webp[i + 8] == 0x2f) {
            // After the signature byte, 14 bits of width - 1 and 14 of
            // height - 1, then the alpha bit and the version, little-endian.
            std::uint32_t bits = webp[i + 9] | webp[i + 10] << 8 | webp[i + 11] << 16 |
                                 static_cast<std::uint32_t>(webp[i + 12]) << 24;
            // The top four bits are kept; width and height must lie in 1..16384 to fit their 14
            // bits.
            bits = (bits & 0xf0000000u) | static_cast<std::uint32_t>(width - 1) |
                   static_cast<std::uint32_t>(height - 1) << 14;
            for (int b = 0; b < 4; ++b) {
                webp[i + 9 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
            }
            return webp;
        }
    }
    throw std::runtime_error("the encoder wrote no lossless stream");
}

Bytes PngWithTextInflatingTo(std::uint64_t bytes) {
    const Bytes small = Encoded("PNG", false);
    // Signature (8) and the IHDR chunk (25) come first.
    constexpr std::size_t AfterHeader = 33;
    // 8 signature bytes plus 4 length, 4 type, 13 data and 4 CRC bytes of IHDR.
    Bytes png(small.begin(), small.begin() + AfterHeader);
    Bytes text;
    AppendText(text, "Comment");
    text.insert(text.end(), {0, 0});  // end of keyword, deflate
    const Bytes deflated = DeflatedZeros(bytes);
    text.insert(text.end(), deflated.begin(), deflated.end());
    // Inserted right after IHDR, so a reader meets it before the small image's data.
    AppendPngChunk(png, "zTXt", text);
    png.insert(png.end(), small.begin() + AfterHeader, small.end());
    return png;
}

Bytes PngDeclaring(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    Append32(header, width, true);
    Append32(header, height, true);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    AppendPngChunk(png, "IHDR", header);
    // 64 inflated bytes, whatever width and height are declared.
    AppendPngChunk(png, "IDAT", DeflatedZeros(64));
    AppendPngChunk(png, "IEND", {});
    return png;
}

Bytes GifDeclaring(std::uint16_t width, std::uint16_t height) {
    Bytes gif;
    AppendText(gif, "GIF89a");
    Append16(gif, width);
    Append16(gif, height);
    // Flag 0x80 marks a global table of two entries, black then white, after the background and
    // aspect bytes.
    gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two global colours
    gif.push_back(0x2c);                                          // an image at 0,0
    Append16(gif, 0);
    Append16(gif, 0);
    Append16(gif, width);
    Append16(gif, height);
    gif.insert(gif.end(), {0, 2, 2, 0x4c, 0x01, 0, 0x3b});  // LZW: clear, one pixel, end
    return gif;
}

Bytes TiffDeclaring(std::uint32_t width, std::uint32_t height) {
    Bytes tiff = {'I', 'I', 42, 0};
    Append32(tiff, 8, false);  // the directory follows
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;  // 3 short, 4 long
        std::uint32_t value;
    };
    // Pixels start after the 8-byte header, the entry count, nine 12-byte entries and the
    // next-directory offset: 122.
    const std::uint32_t pixels = 8 + 2 + 9 * 12 + 4;
    // Width, length, 8 bits per sample, no compression, zero is black, strip offset, one sample,
    // one strip of all rows, 16 strip bytes.
    const Entry entries[] = {
        {256, 4, width},  {257, 4, height}, {258, 3, 8},      {259, 3, 1},  {262, 3, 1},
        {273, 4, pixels}, {277, 3, 1},      {278, 4, height}, {279, 4, 16},
    };
    Append16(tiff, static_cast<std::uint16_t>(std::size(entries)));
    for (const Entry& entry : entries) {
        Append16(tiff, entry.tag);
        Append16(tiff, entry.type);
        // Count 1 puts each value inside the entry; little-endian order leaves short values in the
        // low bytes.
        Append32(tiff, 1, false);
        Append32(tiff, entry.value, false);
    }
    Append32(tiff, 0, false);  // no next directory
    // Exactly the 16 strip bytes declared above, whatever the declared size.
    tiff.insert(tiff.end(), 16, 0x80);
    return tiff;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    // The temporary stream is closed at the end of the statement.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace converttest
