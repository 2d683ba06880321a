// What the native process entry needs from the program it starts. A Windows
// program has no such options; natively, `--picture FILE` shows another
// picture, and the program turns the file into its picture resource.
#pragma once

#include <string>

// Defined by the program: makes the file at path the picture that the
// program then finds among its resources (OverrideLinkedResource). Returns
// false with a one-line reason when the file cannot be used; the program
// then shows its own picture. Programs that define none get a version that
// refuses every file.
bool UsePictureFile(const char* path, std::string& error);
