// How the command-line tools end on bad input: one line on stderr, exit 2.
#pragma once

#include <string>

// Prints "program: message" as one line and returns the exit status 2.
// Names from the command line may hold control characters; they are shown
// as '?', so the message stays on one line.
int Fail(const char* program, std::string message);
