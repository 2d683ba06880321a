// Turns an ordinary image (PNG, JPEG, GIF, BMP, WebP, TIFF) into the
// program's 256x256, 256-colour picture block, placed where the animation
// shows it and with a relief that looks good under its light.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the image meets the part of the texture that is shown: crop fills it
// and cuts what sticks out; contain shows the whole image and mirrors it
// into the rest.
enum class PictureFit { Crop, Contain };

// The luminance is the relief's height, so it is smoothed with a Gaussian of
// this many texels (its standard deviation); 0 keeps every edge.
inline constexpr double DefaultSmoothRadius = 1.5;
inline constexpr double MaxSmoothRadius = 32;

// The smallest image accepted, in each direction.
inline constexpr int MinImageSide = 16;

struct ConversionOptions {
    PictureFit fit = PictureFit::Crop;
    double smooth = DefaultSmoothRadius;
};

// Converts the bytes of an image file into a picture block of PictureBytes.
// On failure returns false with a one-line reason in error, such as
// "not a PNG, JPEG, GIF, BMP, WebP or TIFF image".
bool ConvertImage(const std::vector<std::uint8_t>& file, const ConversionOptions& options,
                  std::vector<std::uint8_t>& picture, std::string& error);

// Starts the image library with its limits, as the first conversion would.
// The time limit counts from here, for the whole process: one conversion's
// worth.
void PrepareImageLibrary();

// Removes the temporary files the image library has made and not yet
// removed; safe in a signal handler, which is where it is for.
void RemoveLibraryTemporaryFiles();
