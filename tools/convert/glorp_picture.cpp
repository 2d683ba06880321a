// glorp-picture: converts an image into a picture for glorp, and optionally
// writes one frame of the animation with it.
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "effect/effect.h"
#include "tools/convert/convert_image.h"
#include "tools/convert/picture_file.h"
#include "tools/convert/picture_options.h"
#include "tools/frames/image_files.h"
#include "tools/frames/failure.h"
#include "tools/frames/staged_file.h"
#include "tools/frames/temporary_files.h"

namespace {

int Fail(std::string message) {
    return ::Fail("glorp-picture", std::move(message));
}

bool WritePicture(StagedFile& out, const std::vector<std::uint8_t>& picture, std::string& error) {
    if (!out.Open(error)) {
        return false;
    }
    if (std::fwrite(picture.data(), 1, picture.size(), out.File()) != picture.size()) {
        error = "cannot write '" + out.Destination() + "'";
        return false;
    }
    return out.Close(error);
}

// The first frame of the animation with the new picture.
bool WritePreview(StagedFile& out, const std::vector<std::uint8_t>& picture, std::string& error) {
    if (!out.Open(error)) {
        return false;
    }
    PrepareEffect(picture.data(), picture.size());
    std::vector<std::uint8_t> frame(FrameBytes);
    RenderFrameAtScroll(frame.data(), 0);
    if (!WritePalettePng(out.File(), FrameWidth, FrameHeight, frame.data(), PaletteRgb, error)) {
        error = "cannot write '" + out.Destination() + "': " + error;
        return false;
    }
    return out.Close(error);
}

}  // namespace

int main(int argc, char** argv) {
    RemoveTemporaryFilesOnSignals();
    PictureToolOptions options;
    std::string error;
    switch (ParsePictureToolOptions(argc - 1, argv + 1, options, error)) {
    case PictureToolParse::Help:
        std::fputs(PictureToolUsage, stdout);
        return 0;
    case PictureToolParse::Error:
        return Fail(error);
    case PictureToolParse::Run:
        break;
    }
    std::vector<std::uint8_t> image;
    if (!ReadFileBytes(options.in, image, error)) {
        return Fail("cannot read '" + options.in + "': " + error);
    }
    std::vector<std::uint8_t> picture;
    if (!ConvertImage(image, options.conversion, picture, error)) {
        return Fail("cannot convert '" + options.in + "': " + error);
    }
    // Both files appear together or not at all.
    std::deque<StagedFile> files;
    if (!WritePicture(files.emplace_back(options.out), picture, error)) {
        return Fail(error);
    }
    if (!options.preview.empty() &&
        !WritePreview(files.emplace_back(options.preview), picture, error)) {
        return Fail(error);
    }
    if (!CommitAll(files, error)) {
        return Fail(error);
    }
    return 0;
}
