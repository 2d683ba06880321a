/*
 * Parses the glorp-picture command line into PictureToolOptions: two positional files, input then
 * output, plus --fit, --smooth and --preview, each of which takes the next argument as its value.
 * Parsing stops at the first error and leaves a one-line reason. It returns Help as soon as --help
 * or -h is reached. PictureToolUsage is the text the caller prints for Help.
 */
#include "tools/convert/picture_options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

const char PictureToolUsage[] =
    "Usage: glorp-picture [OPTIONS] IN OUT.rix\n"
    "Converts an image (PNG, JPEG, GIF, BMP, WebP, TIFF) into a 256x256, 256-colour\n"
    "picture for glorp (glorp --picture OUT.rix, or -DGLORP_PICTURE=OUT.rix when\n"
    "building).\n"
    "\n"
    "  --fit crop|contain  crop (default) fills the part of the picture that the\n"
    "                      animation shows; contain shows the whole image there\n"
    "  --smooth RADIUS     smooths the relief: the brightness is blurred over about\n"
    "                      RADIUS picture pixels (default 1.5; 0 keeps every edge)\n"
    "  --preview FILE.png  also writes one frame of the animation\n"
    "  --help              shows this text\n"
    "  --                  ends the options: what follows are files\n"
    "\n"
    "Images of more than 40 million pixels, or 20000 on a side, are refused\n"
    "before they are decoded.\n";

namespace {

// strtod needs a terminated string, hence the copy. Refused: empty text, trailing characters as in
// "1.5px", inf and nan, negatives, and anything above MaxSmoothRadius.
bool ParseRadius(std::string_view text, double& radius) {
    const std::string copy(text);
    char* end = nullptr;
    radius = std::strtod(copy.c_str(), &end);
    return !copy.empty() && *end == '\0' && std::isfinite(radius) && radius >= 0 &&
           radius <= MaxSmoothRadius;
}

}  // namespace

PictureToolParse ParsePictureToolOptions(int argc, const char* const* argv,
                                         PictureToolOptions& options, std::string& error) {
    // Positional arguments fill in and then out, in the order given.
    std::string* positional[] = {&options.in, &options.out};
    int positionals = 0;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Looked at only for the options that take a value.
        const bool hasValue = i + 1 < argc;
        // After "--" every argument is a file, whatever it starts with.
        const bool option = !optionsEnded && argument.starts_with("-") && argument.size() > 1;
        // A lone "-" has size 1, so it counts as a file rather than an option.
        if (option && argument == "--") {
            optionsEnded = true;
        } else if (option && (argument == "--help" || argument == "-h")) {
            return PictureToolParse::Help;
        } else if (option &&
                   (argument == "--fit" || argument == "--smooth" || argument == "--preview")) {
            if (!hasValue) {
                error = std::string(argument) + " needs a value";
                return PictureToolParse::Error;
            }
            // The next argument is taken as the value even if it starts with "-", so --preview -x
            // names the file "-x". A repeated option overwrites its earlier value.
            const std::string_view value = argv[++i];
            if (argument == "--fit" && value == "crop") {
                options.conversion.fit = PictureFit::Crop;
            } else if (argument == "--fit" && value == "contain") {
                options.conversion.fit = PictureFit::Contain;
            } else if (argument == "--fit") {
                error = "--fit is crop or contain, not '" + std::string(value) + "'";
                return PictureToolParse::Error;
            } else if (argument == "--smooth" && !ParseRadius(value, options.conversion.smooth)) {
                error = "--smooth takes a radius from 0 to " +
                        std::to_string(static_cast<int>(MaxSmoothRadius)) + ", not '" +
                        std::string(value) + "'";
                return PictureToolParse::Error;
            } else if (argument == "--preview") {
                options.preview = value;
            }
        } else if (option) {
            error = "unknown option '" + std::string(argument) + "' (see --help)";
            return PictureToolParse::Error;
        } else if (positionals < 2) {
            *positional[positionals++] = argument;
        } else {
            // A third file argument is refused rather than ignored.
            error = "too many arguments (see --help)";
            return PictureToolParse::Error;
        }
    }
    // Checked only after the loop, so --help anywhere on the line wins over missing files, but not
    // over an error met before it.
    if (positionals < 2) {
        error = "needs an input image and an output picture (see --help)";
        return PictureToolParse::Error;
    }
    return PictureToolParse::Run;
}
