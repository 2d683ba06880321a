// glorp --picture FILE: the picture made from the file is served as the
// picture resource, so the program's start-up finds it where it always
// looks.
#pragma once

#include <string>

// A picture file is taken as it is; an image is converted by glorp-picture,
// run beside this program as a process of its own, and the result is
// remembered for the next start. Returns false with a one-line reason, which
// names the file, when the file cannot be used.
bool UsePictureFile(const std::string& path, std::string& error);
