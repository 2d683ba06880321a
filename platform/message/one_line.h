// Messages on stderr, one line each after the name the process was started
// by, for the program and every tool alike. It needs nothing but the C
// library, so the tools link it as they are, without the rest of the
// platform.
#pragma once

#include <cstdarg>
#include <string>

// The exit status of a run that failed: bad input, or a file that cannot be
// read or written.
inline constexpr int FailureExit = 2;

// The name the process was started by, without its folder: "glorp",
// "glorp-frames".
const char* ProgramName();

// Prints "name: message" and a newline as one write. Control characters,
// which names from the command line, files and the environment may hold,
// are shown as '?': they could otherwise end the line early, forge a second
// one or move the terminal's cursor. Allocates nothing; a message past a few
// kilobytes is cut short.
[[gnu::format(printf, 1, 2)]] void SayLine(const char* format, ...);
void SayLineWith(const char* format, std::va_list arguments);

// Says message in one line and returns FailureExit, for main to return.
int Fail(const std::string& message);
