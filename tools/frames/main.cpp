// glorp-frames: renders frames of the effect without any display, from the
// embedded picture or a picture file, and writes them as raw palette indices,
// indexed PNG files or one animated GIF.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "convert/picture_file.h"
#include "effect/effect.h"
#include "platform/api/linked_resources.h"
#include "platform/message/one_line.h"
#include "tools/frames/frame_options.h"
#if defined(GLORP_IMAGE_FILES)
#include "tools/common/image_files.h"
#endif
#include "tools/common/staged_file.h"
#include "tools/common/temporary_files.h"

namespace {

// The usage goes to stdout, which may be a full disk or closed: only a
// flushed text counts as printed.
int PrintUsage() {
    if (std::fputs(FrameUsage, stdout) < 0 || std::fflush(stdout) != 0) {
        return Fail(std::string("cannot print the usage: ") + std::strerror(errno));
    }
    return 0;
}

// One line per path of the renderer, "avx2 yes": for scripts that render or
// run with each path this processor has.
int PrintRenderPaths() {
    for (const RenderPath& path : RenderPaths()) {
        if (std::printf("%s %s\n", path.name, path.runs() ? "yes" : "no") < 0) {
            break;
        }
    }
    // A failed printf only breaks the loop, and the stream keeps its error flag, so this one check
    // reports both a failed line and a failed flush.
    if (std::ferror(stdout) || std::fflush(stdout) != 0) {
        return Fail(std::string("cannot print the render paths: ") + std::strerror(errno));
    }
    return 0;
}

bool LoadEmbeddedPicture(std::vector<std::uint8_t>& block, std::string& error) {
    // The scan takes the first resource whose type and id match and that holds at least
    // PictureBytes. A larger one is cut to PictureBytes, and a smaller matching one is passed
    // over.
    for (std::size_t i = 0; i < LinkedResourceCount; ++i) {
        const LinkedResource& resource = LinkedResources[i];
        if (resource.type == PictureResourceType && resource.id == PictureResourceId &&
            resource.size >= PictureBytes) {
            block.assign(resource.data, resource.data + PictureBytes);
            return true;
        }
    }
    error = "this program carries no embedded picture";
    return false;
}

bool PrepareEffect(const FrameOptions& options, std::string& error) {
    std::vector<std::uint8_t> block;
    // An empty picture path selects the embedded picture; otherwise the named file is read. Either
    // loader leaves its reason in error when it fails.
    bool loaded = options.picture.empty() ? LoadEmbeddedPicture(block, error)
                                          : ReadPictureFile(options.picture, block, error);
    if (!loaded) {
        return false;
    }
    // The block is always a whole picture here, so this cannot fail.
    return ::PrepareEffect(block.data(), block.size());
}

void RenderFrameNumber(const FrameOptions& options, unsigned k, std::vector<std::uint8_t>& frame) {
    // The time comes from the options and k alone, not from a clock, so the same options always
    // give the same frames. The frame buffer must hold FrameBytes.
    RenderFrameAtScroll(frame.data(), ScrollForTime(FrameTime(options, k)));
}

bool WriteRaw(const FrameOptions& options, std::string& error) {
    // The frames go to a staged file that is committed only after every frame and the close
    // succeed; any early return leaves Commit uncalled.
    StagedFile out(options.out);
    if (!out.Open(error)) {
        return false;
    }
    // One buffer is reused for every frame, and frames are written back to back: a count of 3
    // gives 3 × FrameBytes bytes.
    std::vector<std::uint8_t> frame(FrameBytes);
    for (unsigned k = 0; k < options.count; ++k) {
        RenderFrameNumber(options, k, frame);
        if (std::fwrite(frame.data(), 1, frame.size(), out.File()) != frame.size()) {
            error = "cannot write '" + options.out + "': " + std::strerror(errno);
            return false;
        }
    }
    return out.Close(error) && out.Commit(error);
}

#if defined(GLORP_IMAGE_FILES)
bool WritePngs(const FrameOptions& options, std::string& error) {
    // A deque keeps earlier elements in place as more are added, so the reference out and the
    // staged files already written stay valid. All of them are committed together only once every
    // file is written and closed.
    std::deque<StagedFile> files;
    std::vector<std::uint8_t> frame(FrameBytes);
    for (unsigned k = 0; k < options.count; ++k) {
        StagedFile& out = files.emplace_back(FrameFileName(options, k));
        if (!out.Open(error)) {
            return false;
        }
        RenderFrameNumber(options, k, frame);
        if (!WritePalettePng(out.File(), FrameWidth, FrameHeight, frame.data(), PaletteRgb,
                             error)) {
            error = "cannot write '" + out.Destination() + "': " + error;
            return false;
        }
        if (!out.Close(error)) {
            return false;
        }
    }
    return CommitAll(files, error);
}

bool WriteGif(const FrameOptions& options, std::string& error) {
    StagedFile out(options.out);
    if (!out.Open(error)) {
        return false;
    }
    // The writer's reason is gathered apart from error, so the output path is prefixed once at the
    // single failure point below.
    std::string gifError;
    GifAnimationWriter gif;
    bool written = gif.Open(out.File(), FrameWidth, FrameHeight, PaletteRgb, gifError);
    unsigned delay = GifDelay(options.step);
    std::vector<std::uint8_t> frame(FrameBytes);
    // The loop stops at the first failed frame, and the || below then skips Finish.
    for (unsigned k = 0; written && k < options.count; ++k) {
        RenderFrameNumber(options, k, frame);
        written = gif.AddFrame(frame.data(), delay, gifError);
    }
    if (!written || !gif.Finish(gifError)) {
        error = "cannot write '" + options.out + "': " + gifError;
        return false;
    }
    return out.Close(error) && out.Commit(error);
}
#else
// A build without libpng and giflib, for a processor that has none of them.
bool WritePngs(const FrameOptions&, std::string& error) {
    error = "this glorp-frames was built without PNG output; use --format raw";
    return false;
}

bool WriteGif(const FrameOptions&, std::string& error) {
    error = "this glorp-frames was built without GIF output; use --format raw";
    return false;
}
#endif

bool WriteFrames(const FrameOptions& options, std::string& error) {
    switch (options.format) {
    case FrameFormat::Png:
        return WritePngs(options, error);
    case FrameFormat::Gif:
        return WriteGif(options, error);
    case FrameFormat::Raw:
        return WriteRaw(options, error);
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    FrameOptions options;
    std::string error;
    // The program name is skipped, so the parser sees only the arguments.
    switch (ParseFrameOptions(argc - 1, argv + 1, options, error)) {
    case ParseOutcome::Help:
        return PrintUsage();
    case ParseOutcome::ListRenderPaths:
        return PrintRenderPaths();
    case ParseOutcome::Error:
        return Fail(error);
    case ParseOutcome::Run:
        break;
    }
    // This is called only on the Run path, before the effect is prepared or any output is staged;
    // help, listing and parse errors return before it.
    RemoveTemporaryFilesOnSignals();
    // Frames are written only once the effect is prepared, and either step's reason ends in error
    // for Fail.
    if (!PrepareEffect(options, error) || !WriteFrames(options, error)) {
        return Fail(error);
    }
    return 0;
}
