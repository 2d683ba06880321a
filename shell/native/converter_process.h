// Images are converted by glorp-picture in a process of its own: the image
// library never runs inside glorp, a hostile file costs at most the caps of
// that process, and whatever it leaves in its private temporary folder goes
// with the folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The converter, beside this program's own executable.
inline constexpr char ConverterName[] = "glorp-picture";

// Longest wait for a conversion, on the clock.
inline constexpr unsigned ConversionWaitSeconds = 30;

// Converts the image at path into a picture block with the converter's
// default options. The converter runs with its address space and processor
// time capped, is killed when this process ends or is interrupted (SIGINT,
// SIGTERM and SIGHUP end this process only after it is gone and its folder
// removed), and is given up after ConversionWaitSeconds. On failure returns
// false with a one-line reason that names the file.
bool ConvertInOwnProcess(const std::string& path, std::vector<std::uint8_t>& picture,
                         std::string& error);
