/*
 * Takes the message by value, turns each control character in that copy into '?', then prints it
 * after the program name.
 */
#include "tools/common/failure.h"

#include <cctype>
#include <cstdio>

int Fail(const char* program, std::string message) {
    for (char& c : message) {
        // The cast keeps bytes above 127 from reaching iscntrl as negative values.
        if (std::iscntrl(static_cast<unsigned char>(c))) {
            c = '?';
        }
    }
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return 2;
}
