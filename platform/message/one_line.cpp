/*
 * Builds each message in one fixed stack buffer as the program name, a colon and the formatted
 * text, replaces control bytes with '?', then writes it with a newline. SayLine and Fail both end
 * in SayLineWith.
 */
#include "platform/message/one_line.h"

#include <cerrno>
#include <cstdio>

namespace {

void ShowControlsAsQuestionMarks(char* text) {
    for (char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7f) {
            *c = '?';
        }
    }
}

}  // namespace

const char* ProgramName() {
    return program_invocation_short_name;
}

void SayLineWith(const char* format, std::va_list arguments) {
    char line[4096];
    int prefix = std::snprintf(line, sizeof line, "%s: ", ProgramName());
    // If snprintf fails, or the name would leave fewer than two bytes for the message, the prefix
    // is dropped and the message starts the buffer.
    if (prefix < 0 || static_cast<std::size_t>(prefix) >= sizeof line - 2) {
        prefix = 0;
    }
    // Room is kept for the newline, so a cut message still ends its line.
    std::vsnprintf(line + prefix, sizeof line - 1 - static_cast<std::size_t>(prefix), format,
                   arguments);
    ShowControlsAsQuestionMarks(line);
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

void SayLine(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    SayLineWith(format, arguments);
    va_end(arguments);
}

int Fail(const std::string& message) {
    SayLine("%s", message.c_str());
    return FailureExit;
}
