// libFuzzer over the conversion: any bytes, as a user's image file. Finds
// crashes and sanitizer reports; refusals are the expected outcome.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <Magick++.h>

#include "convert/convert_image.h"

// One process converts many images here, so the library's time limit, which
// counts from its start and is meant for one conversion, is lifted; the
// fuzzer's own -timeout takes its place.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PrepareImageLibrary();
    MagickCore::SetMagickResourceLimit(MagickCore::TimeResource, ~Magick::MagickSizeType{0} >> 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    std::vector<std::uint8_t> picture;
    std::string error;
    ConvertImage(file, ConversionOptions{}, picture, error);
    return 0;
}
