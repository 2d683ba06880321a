// glorp-picture: converts an image into a picture for glorp, and optionally
// writes one frame of the animation with it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "convert/conversion_limits.h"
#include "convert/convert_image.h"
#include "convert/image_input.h"
#include "convert/private_folder.h"
#include "effect/effect.h"
#include "platform/message/one_line.h"
#include "tools/convert/picture_options.h"
#include "tools/common/image_files.h"
#include "tools/common/staged_file.h"
#include "tools/common/temporary_files.h"

namespace {

bool WritePicture(StagedFile& out, const std::vector<std::uint8_t>& picture, std::string& error) {
    if (!out.Open(error)) {
        return false;
    }
    if (std::fwrite(picture.data(), 1, picture.size(), out.File()) != picture.size()) {
        error = "cannot write '" + out.Destination() + "': " + std::strerror(errno);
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

// Naming one file twice would have the conversion overwrite its own input
// or one output the other; checked before anything is read or written.
bool NamesDistinctFiles(const PictureToolOptions& options, std::string& error) {
    const std::pair<const std::string*, const std::string*> pairs[] = {
        {&options.in, &options.out},
        {&options.in, &options.preview},
        {&options.out, &options.preview},
    };
    for (const auto& [first, second] : pairs) {
        if (!second->empty() && SameFile(*first, *second)) {
            error = "'" + *first + "' and '" + *second + "' are the same file";
            return false;
        }
    }
    return true;
}

// The image library's temporary files go into a folder of this run's own,
// removed at the end and on the signals that end the run.
char libraryFolder[4096];

void RemoveLibraryFiles() {
    RemoveLibraryTemporaryFiles();
    rmdir(libraryFolder);
}

class LibraryFolder {
public:
    bool Make(std::string& error) {
        const std::string folder = MakePrivateFolder(error);
        if (folder.empty() || folder.size() >= sizeof libraryFolder) {
            return false;
        }
        SignalsHeldOff held;
        std::memcpy(libraryFolder, folder.c_str(), folder.size() + 1);
        setenv("MAGICK_TEMPORARY_PATH", libraryFolder, 1);
        AlsoRemoveOnSignals(RemoveLibraryFiles);
        return true;
    }
    ~LibraryFolder() {
        if (libraryFolder[0] != '\0') {
            std::error_code failed;
            std::filesystem::remove_all(libraryFolder, failed);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    LimitConversionProcess();
    RemoveTemporaryFilesOnSignals();
    LibraryFolder folder;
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
    if (!NamesDistinctFiles(options, error) || !WritableAsFile(options.out, error) ||
        (!options.preview.empty() && !WritableAsFile(options.preview, error))) {
        return Fail(error);
    }
    if (!folder.Make(error)) {
        return Fail(error);
    }
    std::vector<std::uint8_t> image;
    if (!ReadImageFile(options.in, image, error)) {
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
