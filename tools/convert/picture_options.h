// The command line of glorp-picture.
#pragma once

#include <string>

#include "convert/convert_image.h"

struct PictureToolOptions {
    std::string in;
    std::string out;
    std::string preview;  // empty: no preview
    ConversionOptions conversion;
};

enum class PictureToolParse { Run, Help, Error };

// Parses the arguments after the program name; on Error, error holds a
// one-line reason.
PictureToolParse ParsePictureToolOptions(int argc, const char* const* argv,
                                         PictureToolOptions& options, std::string& error);

extern const char PictureToolUsage[];
