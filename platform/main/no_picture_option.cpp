// For native programs that define no UsePictureFile of their own: no file
// can replace their picture.
#include "platform/api/native_entry.h"

bool UsePictureFile(const char*, std::string& error) {
    error = "this program takes no picture file";
    return false;
}
